// A stock database as stockdb reads it: the four files of one directory,
// each read-only, with its header decoded and nothing trusted yet.
//
//   stockdat.dta  stock records of 1246 bytes
//   codex.idx     by Code, key length 9
//   descx.idx     by Description, key length 30
//   typex.idx     by Type, key length 8
//
// Each key is its field's whole text: the key length is the field's capacity.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/header_record.h"
#include "fat/fat_volume.h"
#include "tools/stockdb/database/file_image.h"
#include "tools/stockdb/database/stock_file_id.h"

namespace stockdb {

struct StockFileSpec {
  FileId Id;
  std::string_view Name;       // "codex.idx"
  int KeyLength;               // -1 for the data file
  size_t FieldOffset;          // the field an index is keyed on
  std::string_view FieldName;  // "Code"
  std::string_view IndexName;  // "code", as --index and --order name it
};

// The data file, then the code, description and type indexes.
std::span<const StockFileSpec, kFileCount> StockFileSpecs();
const StockFileSpec& SpecOf(FileId file);

struct StockFile {
  const StockFileSpec* Spec = nullptr;
  // The file as the directory names it: the stock file's name (Spec->Name)
  // in whatever case the disk has it (a database from DOS is in upper case);
  // that name in lower case for a file that is missing.
  std::string Path;
  bool Present = false;
  int OpenError = 0;  // errno of a failed open; platform::kNameNotUnique for a clash of names
  // With platform::kNameNotUnique: two names, each differing from the stock file's name only
  // in case, that both stand for it, so that neither is read.
  std::array<std::string, 2> Clash;
  FileImage Image;
  bool HasHeader = false;  // the file holds at least one whole record
  format::HeaderRecord Header;
  uint16_t RecordLength = 0;  // the length the file must have: 1246, or 56k + 509
  int64_t RecordCount = 0;    // whole records of that length, the header included

  bool IsIndex() const { return Spec->KeyLength >= 0; }
  // Present, with a header naming the record length the file must have:
  // its records mean what the format says.
  bool Usable() const { return HasHeader && Header.RecordLength == RecordLength; }
  // Record n (0 = the header), or nullptr when the file has no such record.
  const uint8_t* Record(int64_t n) const {
    if (n < 0 || n >= RecordCount) return nullptr;
    return Image.At(static_cast<uint64_t>(n) * RecordLength, RecordLength);
  }
  // The whole file's bytes (none for a file that is not Present).
  std::span<const uint8_t> Bytes() const {
    return {Image.At(0, Image.Size()), static_cast<size_t>(Image.Size())};
  }
  // Records in use as the header counts them: RecordCount - FreeCount - 1.
  int64_t UsedRecords() const { return RecordCount - Header.FreeCount - 1; }
};

struct Database {
  std::string Directory;
  // A disk image stands for the directory (IMAGE[@N][::DIR], fat_volume.h):
  // its files are copied out and read as any others, and it is never
  // written. ImageProblem says why an image could not be read at all.
  bool IsImage = false;
  std::string ImageProblem;
  PerFile<StockFile> Files;

  StockFile& Data() { return Files[FileId::kData]; }
  const StockFile& Data() const { return Files[FileId::kData]; }
  StockFile& Index(IndexId index) { return Files[FileOf(index)]; }
  const StockFile& Index(IndexId index) const { return Files[FileOf(index)]; }
};

// Opens one file as the file `id` of a database, under any name: a new
// index before it takes the place of the old one.
StockFile OpenStockFile(const std::string& path, FileId id);

// Opens the four files of `directory`, each found by its name as DOS finds
// it (platform/dos_name.h): the exact name, else the one name that differs
// from it only in case. `directory` may also name a disk image, optionally
// with a partition and a directory in it. A file that cannot be opened is
// left not Present with its error number.
Database OpenDatabase(const std::string& directory);

// One line for each file of `db` whose name two or more files match in
// other case: "DIR/STOCKDAT.DTA and DIR/Stockdat.dta both stand for
// stockdat.dta: ...". Every command refuses such a database, naming them.
std::vector<std::string> NameClashes(const Database& db);

// What a command's database argument names.
struct DatabasePlace {
  enum class Kind {
    kDirectory,  // a directory of the host
    kImage,      // a directory in a FAT disk image (Problem set: whose volume is damaged)
    kNothing,    // neither; Problem says why
  };
  Kind What = Kind::kNothing;
  // The argument is a disk image's: it holds an image's marks ("::", or
  // "@1" to "@99" after a file's name), an "@" that can be no partition's
  // (fat::ImagePath::WrongMark; kNothing then, a wrong command line) or
  // names a file. Such an argument is never taken for a directory's name,
  // not even one to be made.
  bool NamesImage = false;
  fat::ImagePath Image;  // with NamesImage: its parts
  uint64_t VolumeOffset = 0;       // the volume's first byte in the image, once it opened
  bool DirectoryMissing = false;   // the volume opened, but has no such directory
  std::string Problem;             // kNothing: "c.img has no directory STOCK", ...
};

// Where `argument` points, the image opened and its directory looked for
// when it names one.
DatabasePlace LocateDatabase(const std::string& argument);

// For a writer, when the place names a directory of an image that is not
// there: the mtools command that makes it (" (mmd -i c.img ::/STOCK makes
// it)"), or "" where one command would not do.
std::string MakeDirectoryHint(const DatabasePlace& place);

// The line for a place that holds none of the four stock files, naming the
// directories one level down that do hold a data file:
// "c.img holds no stock files in its root; c.img::STOCK does".
std::string NoStockFilesHere(const std::string& argument, const DatabasePlace& place);

// Whether `db` holds none of the four files: the argument most likely names
// the directory above a database, not a damaged one.
bool HoldsNoStockFiles(const Database& db);

// A stock file's name as DOS writes it, in upper case: "STOCKDAT.DTA".
std::string DosFileName(FileId id);

// The argument for the directory `child` inside the place `argument` names:
// "c.img::STOCK" inside "c.img", "c.img::A/B" inside "c.img::A", "dir/B"
// inside "dir".
std::string ChildPlace(const std::string& argument, const DatabasePlace& place, const std::string& child);

// A database over bytes the caller holds, in the order of StockFileSpecs();
// a span without data stands for a missing file.
Database DatabaseFromMemory(std::span<const std::span<const uint8_t>, kFileCount> files);

// The index an --index/--order name ("code", "description", "type") names,
// if any.
std::optional<IndexId> IndexByName(std::string_view name);

}  // namespace stockdb
