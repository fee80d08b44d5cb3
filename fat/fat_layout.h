// Where the FAT reader finds what it reads: the fields of a boot sector's
// BIOS parameter block, of an MBR or extended boot record, and of a
// directory entry, by their byte offsets. Every offset the reader uses is
// named here, as format/stock_layout.h names the stock record's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fat::layout {

inline constexpr size_t kSectorBytes = 512;  // of a boot sector and a partition table's sector

// --- boot sector (BIOS parameter block)
inline constexpr size_t kJump = 0;                // EB xx 90 or E9 xx xx
inline constexpr size_t kBytesPerSector = 11;     // 16-bit
inline constexpr size_t kSectorsPerCluster = 13;  // 8-bit, a power of two
inline constexpr size_t kReservedSectors = 14;    // 16-bit
inline constexpr size_t kFatCount = 16;           // 8-bit
inline constexpr size_t kRootEntries = 17;        // 16-bit; 0 on FAT32
inline constexpr size_t kTotalSectors16 = 19;     // 16-bit; 0: see kTotalSectors32
inline constexpr size_t kMediaDescriptor = 21;      // 8-bit: F0 a floppy, F8 a hard disk; each FAT begins with it
inline constexpr size_t kFatSectors16 = 22;       // 16-bit; 0 on FAT32: see kFatSectors32
inline constexpr size_t kTotalSectors32 = 32;     // 32-bit
inline constexpr size_t kFatSectors32 = 36;       // 32-bit, FAT32 only
inline constexpr size_t kRootCluster32 = 44;      // 32-bit, FAT32 only
inline constexpr size_t kSignature = 510;         // 55 AA, in a boot sector and a partition table alike

// --- MBR and extended boot record
inline constexpr size_t kPartitionTable = 446;
inline constexpr size_t kPartitionEntryBytes = 16;
inline constexpr size_t kPartitionType = 4;         // 8-bit, within an entry; 0 for none
inline constexpr size_t kPartitionFirstSector = 8;  // 32-bit, within an entry

// --- directory entry
inline constexpr size_t kEntryBytes = 32;
inline constexpr size_t kName = 0;             // 8 bytes, blank-padded; E5 deleted, 05 a name beginning with E5
inline constexpr size_t kNameBytes = 8;
inline constexpr size_t kExtension = 8;        // 3 bytes, blank-padded
inline constexpr size_t kExtensionBytes = 3;
inline constexpr size_t kAttributes = 11;      // 8-bit
inline constexpr size_t kFirstClusterHigh = 20;  // 16-bit, FAT32 only
inline constexpr size_t kFirstClusterLow = 26;   // 16-bit
inline constexpr size_t kFileSize = 28;          // 32-bit

inline constexpr uint8_t kDeletedEntry = 0xE5;
inline constexpr uint8_t kAttributeVolumeLabel = 0x08;
inline constexpr uint8_t kAttributeDirectory = 0x10;
inline constexpr uint8_t kAttributeLongName = 0x0F;  // the whole byte: a long-name entry

}  // namespace fat::layout
