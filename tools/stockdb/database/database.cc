/*
 * Turns a command's database argument into an opened Database, reading its files from a host
 * directory, a FAT disk image or the caller's memory. LocateDatabase and OpenDatabase both ask
 * WrittenAs what the argument is, so they agree on directory or image, but each opens the image
 * for itself and nothing is kept between calls. Failures to open a file are not returned: they
 * stay in its StockFile as an error number, and Describe then works out record length, count and
 * header from whatever bytes there are.
 */
#include "tools/stockdb/database/database.h"

#include <cerrno>
#include <cstring>

#include "base/status.h"
#include "format/index_page.h"
#include "format/no_stock_files.h"
#include "format/stock_layout.h"
#include "platform/file_system.h"
#include "images/disk_image.h"
#include "platform/dos_name.h"
#include "platform/path.h"
#include "fat/fat_volume.h"
#include "tools/stockdb/database/image_volume.h"
#include "tools/stockdb/database/mtools.h"

namespace stockdb {
namespace {

namespace layout = format::stock_layout;

// SpecOf indexes this table by FileId, so the rows must keep that order. The key length of -1 is
// what makes IsIndex false for the data file.
constexpr StockFileSpec kSpecs[kFileCount] = {
    {FileId::kData, "stockdat.dta", -1, 0, "", "record"},
    {FileId::kCode, "codex.idx", static_cast<int>(layout::kCodeCapacity), layout::kCodeOffset, "Code", "code"},
    {FileId::kDescription, "descx.idx", static_cast<int>(layout::kDescriptionCapacity), layout::kDescriptionOffset,
     "Description", "description"},
    {FileId::kType, "typex.idx", static_cast<int>(layout::kTypeCapacity), layout::kTypeOffset, "Type", "type"},
};
static_assert(kSpecs[1].Id == FileId::kCode && kSpecs[3].Id == FileId::kType, "specs in the order of FileId");

// Spec must be set before this is called, since IsIndex reads it. An image without bytes is fine:
// it gets its record length, a count of 0 and no header.
void Describe(StockFile& file) {
  file.RecordLength = file.IsIndex() ? format::IndexRecordLength(file.Spec->KeyLength)
                                     : static_cast<uint16_t>(layout::kRecordLength);
  // The division drops a partial last record: a data file of 3000 bytes counts 2 records of 1246,
  // and the other 508 bytes are not counted.
  file.RecordCount = static_cast<int64_t>(file.Image.Size() / file.RecordLength);
  // The header's fields may fit in a file too short for one whole record; the count test keeps
  // such a file from having a header.
  if (const uint8_t* header = file.Image.At(0, format::kHeaderFieldsSize);
      header != nullptr && file.RecordCount >= 1) {
    file.HasHeader = true;
    file.Header = format::DecodeHeader(header);
  }
}

}  // namespace

std::span<const StockFileSpec, kFileCount> StockFileSpecs() {
  return std::span<const StockFileSpec, kFileCount>(kSpecs);
}

const StockFileSpec& SpecOf(FileId file) { return kSpecs[static_cast<size_t>(file)]; }

StockFile OpenStockFile(const std::string& path, FileId id) {
  StockFile file;
  file.Spec = &SpecOf(id);
  file.Path = path;
  const base::Status opened = file.Image.Open(file.Path);
  file.Present = opened.IsOk();
  file.OpenError = opened.Errno();
  Describe(file);
  return file;
}

namespace {

// What `argument` is written as, by one stat and nothing opened: a
// directory, or a disk image's (a file, or a path with an image's marks).
enum class Written { kDirectory, kImage, kNeither };

// A directory wins even if its name carries an image's marks. Otherwise an existing file is an
// image, and so is a path that splitting changes: "x.img::STOCK" is not found by the look, but its
// image part "x.img" differs from the whole, giving kImage.
Written WrittenAs(const std::string& argument) {
  platform::FileFacts facts;
  // A look that fails reads as nothing there: the open that follows says why.
  platform::Files()->Look(argument, &facts).IgnoreError();
  const bool found = facts.Kind != platform::FileKind::kMissing;
  if (facts.Kind == platform::FileKind::kDirectory) return Written::kDirectory;
  return found || fat::SplitImagePath(argument).Image != argument ? Written::kImage : Written::kNeither;
}

}  // namespace

DatabasePlace LocateDatabase(const std::string& argument) {
  DatabasePlace place;
  // "x.img@100" is a mistake in the path before it is any place: never a
  // directory to read or make.
  if (const base::Status mark = platform::CheckPartitionMark(fat::SplitImagePath(argument)); !mark.IsOk()) {
    // What stays kNothing, while NamesImage tells the caller not to take the argument for a
    // directory it could make.
    place.NamesImage = true;
    place.Image = fat::SplitImagePath(argument);
    place.Problem = platform::ImageProblemText(mark);
    return place;
  }
  const Written written = WrittenAs(argument);
  if (written == Written::kDirectory) {
    place.What = DatabasePlace::Kind::kDirectory;
    return place;
  }
  place.Image = fat::SplitImagePath(argument);
  // Image is filled in even for a path that is neither; NamesImage says whether its parts mean
  // anything.
  place.NamesImage = written == Written::kImage;
  if (!place.NamesImage) {
    place.Problem = argument + " does not exist";
    return place;
  }
  if (place.Image.Image.empty()) {
    place.Problem = argument + " names no disk image before its ::";
    return place;
  }
  ImageVolume image;
  if (const base::Status opened = image.Open(argument, place.Image); !opened.IsOk()) {
    place.Problem = opened.Detail();
    const bool damaged = opened.KindOf() == base::Status::Kind::kDamaged;
    // A damaged image is still the place meant: its damage is a finding.
    if (damaged) place.What = DatabasePlace::Kind::kImage;
    // A failure that is not damage, met after the volume opened, can only concern the directory.
    // The offset is kept because MakeDirectoryHint needs it to name the volume to mmd.
    if (!damaged && image.VolumeOpened()) {
      place.DirectoryMissing = true;
      place.VolumeOffset = image.Volume().Offset();
    }
    return place;
  }
  place.What = DatabasePlace::Kind::kImage;
  place.VolumeOffset = image.Volume().Offset();
  return place;
}

std::string MakeDirectoryHint(const DatabasePlace& place) {
  if (!place.DirectoryMissing) return "";
  // One level only: mmd makes no parents.
  const std::string& directory = place.Image.Directory;
  // Separators at both ends are trimmed before looking for inner ones: "/STOCK/" gives first 1,
  // last 5 and the name "STOCK", while "A/B" keeps its slash and gets no hint. A path of
  // separators alone is the root, which needs no making.
  const size_t first = directory.find_first_not_of("/\\");
  if (first == std::string::npos) return "";
  const size_t last = directory.find_last_not_of("/\\");
  const std::string name = directory.substr(first, last - first + 1);
  if (name.find_first_of("/\\") != std::string::npos) return "";
  return " (" +
         mtools::CommandLine("mmd", {"-i", mtools::ImageArgument(place.Image.Image, place.VolumeOffset), "::/" + name}) +
         " makes it)";
}

std::string DosFileName(FileId id) {
  std::string name(SpecOf(id).Name);
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name;
}

std::string ChildPlace(const std::string& argument, const DatabasePlace& place, const std::string& child) {
  if (!place.NamesImage) return platform::JoinPath(argument, child);
  return fat::JoinImagePath(argument, child);
}

// Looks for the data file alone, one level down. An image that does not open leaves the list
// empty, and the line is still written.
std::string NoStockFilesHere(const std::string& argument, const DatabasePlace& place) {
  const std::string data(SpecOf(FileId::kData).Name);
  std::vector<std::string> below;
  if (place.What == DatabasePlace::Kind::kImage) {
    ImageVolume image;
    if (image.Open(argument, place.Image).IsOk()) {
      below = fat::DirectoriesHolding(image.Volume(), place.Image.Directory, data);
    }
  } else if (place.What == DatabasePlace::Kind::kDirectory) {
    below = platform::DirectoriesHolding(argument.c_str(), data.c_str());
  }
  // An empty directory part, or one of only slashes and dots, counts as the image's root.
  const bool root = place.NamesImage && place.Image.Directory.find_first_not_of("/\\.") == std::string::npos;
  for (std::string& name : below) name = ChildPlace(argument, place, name);
  return format::NoStockFilesLine(argument.empty() ? std::string_view(".") : std::string_view(argument), root, below);
}

bool HoldsNoStockFiles(const Database& db) {
  for (const StockFile& file : db.Files) {
    // Any error but ENOENT, such as a name clash or an unreadable file, means something is there,
    // so the place is not called empty.
    if (file.Present || file.OpenError != ENOENT) return false;
  }
  return true;
}

namespace {

Database OpenImageDatabase(const std::string& location) {
  Database db;
  db.Directory = location;
  db.IsImage = true;
  const fat::ImagePath split = fat::SplitImagePath(location);
  for (FileId id : kAllFiles) {
    db.Files[id].Spec = &SpecOf(id);
    db.Files[id].Path = fat::JoinImagePath(location, SpecOf(id).Name);
    // Set beforehand so that, if the image does not open, the early return leaves each file as
    // unreadable and not as missing.
    db.Files[id].OpenError = EIO;
  }
  // The image lives only as long as this call, which is why the files' bytes are copied out of it
  // and not borrowed.
  ImageVolume image;
  if (const base::Status opened = image.Open(location, split); !opened.IsOk()) {
    db.ImageProblem = opened.Detail();
    return db;
  }
  for (StockFile& file : db.Files) {
    fat::FileMap map;
    const base::Status found = image.Volume().Find(file.Spec->Name, &map);
    if (found.IsOk()) {
      const base::Status copied = file.Image.CopyFromDiskImage(map, image.Reader());
      file.Present = copied.IsOk();
      file.OpenError = copied.Errno();
    } else if (found.KindOf() == base::Status::Kind::kSystem) {
      file.OpenError = found.Errno();
    } else {
      // A damaged directory or chain: the file cannot be read, as from a bad disk.
      file.OpenError = EIO;
      db.ImageProblem = location + ": " + found.Detail();
    }
    Describe(file);
  }
  return db;
}

}  // namespace

Database OpenDatabase(const std::string& directory) {
  if (WrittenAs(directory) == Written::kImage) return OpenImageDatabase(directory);
  Database db;
  db.Directory = directory;
  const auto inDirectory = [&](const char* name) {
    return platform::JoinPath(directory, name);
  };
  for (FileId id : kAllFiles) {
    StockFile& file = db.Files[id];
    const std::string wanted(SpecOf(id).Name);
    platform::DosName name;
    const int found = platform::FindDosName(directory.c_str(), wanted.c_str(), &name);
    if (found == platform::kNameNotUnique) {
      file.Spec = &SpecOf(id);
      file.Path = inDirectory(wanted.c_str());
      // NameClashes finds the file by this number. Neither candidate is opened, so the file stays
      // not Present under its lower-case name.
      file.OpenError = platform::kNameNotUnique;
      file.Clash[0] = inDirectory(name.Found);
      file.Clash[1] = inDirectory(name.Other);
      Describe(file);
      continue;
    }
    // When no name was found, the lower-case one is opened all the same, so that the failed open
    // supplies the error number.
    file = OpenStockFile(inDirectory(found == 0 ? name.Found : wanted.c_str()), id);
  }
  return db;
}

std::vector<std::string> NameClashes(const Database& db) {
  std::vector<std::string> lines;
  for (const StockFile& file : db.Files) {
    if (file.OpenError != platform::kNameNotUnique) continue;
    lines.push_back(file.Clash[0] + " and " + file.Clash[1] + " both stand for " + std::string(file.Spec->Name) +
                    ", their names differing only in case, so neither is read: rename or remove the one that "
                    "is not the database's");
  }
  return lines;
}

Database DatabaseFromMemory(std::span<const std::span<const uint8_t>, kFileCount> files) {
  Database db;
  for (FileId id : kAllFiles) {
    StockFile& file = db.Files[id];
    const std::span<const uint8_t> bytes = files[static_cast<size_t>(id)];
    file.Spec = &SpecOf(id);
    file.Path = std::string(file.Spec->Name);
    // A null pointer marks a missing file; a span of length 0 with a pointer is a file that is
    // present but empty.
    file.Present = bytes.data() != nullptr;
    file.OpenError = file.Present ? 0 : ENOENT;
    // The bytes are borrowed, so the caller must keep them for as long as the Database is used.
    if (file.Present) file.Image = FileImage::FromMemory(bytes);
    Describe(file);
  }
  return db;
}

std::optional<IndexId> IndexByName(std::string_view name) {
  // Only indexes are tried, so the data file's "record" gives nullopt, as does a name in another
  // case.
  for (IndexId index : kAllIndexes) {
    if (SpecOf(FileOf(index)).IndexName == name) return index;
  }
  return std::nullopt;
}

}  // namespace stockdb
