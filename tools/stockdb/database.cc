/*
 * Opens the four stock files from a directory, a FAT disk image or memory, and brings each to the
 * same StockFile form. Locate decides between the image route and the directory route, and a path
 * that is neither takes the directory route, where each file records its own error. Every route
 * sets the Spec before calling Describe, which works out record length, record count and header
 * from the image. Failures stay in the returned Database as error numbers, with ImageProblem
 * giving the text for an image.
 */
#include "tools/stockdb/database.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "format/index_page.h"
#include "format/stock_layout.h"
#include "platform/dos_name.h"
#include "platform/fat_volume.h"

namespace stockdb {
namespace {

namespace layout = format::stock_layout;

// SpecOf indexes this table by the enum's value, so an entry out of place would give a file
// another file's name, key length and field offset. The key length of -1 is what marks the data
// file as no index.
constexpr StockFileSpec kSpecs[kFileCount] = {
    {FileId::kData, "stockdat.dta", -1, 0, "", "record"},
    {FileId::kCode, "codex.idx", static_cast<int>(layout::kCodeCapacity), layout::kCodeOffset, "Code", "code"},
    {FileId::kDescription, "descx.idx", static_cast<int>(layout::kDescriptionCapacity), layout::kDescriptionOffset,
     "Description", "description"},
    {FileId::kType, "typex.idx", static_cast<int>(layout::kTypeCapacity), layout::kTypeOffset, "Type", "type"},
};
static_assert(kSpecs[1].Id == FileId::kCode && kSpecs[3].Id == FileId::kType, "specs in the order of FileId");

// Needs Spec set and the image already filled. It also runs for files that are not present, so
// that their RecordLength is known.
void Describe(StockFile& file) {
  file.RecordLength = file.IsIndex() ? format::IndexRecordLength(file.Spec->KeyLength)
                                     : static_cast<uint16_t>(layout::kRecordLength);
  // The division drops a partial record at the end: a data file of 3838 bytes at 1246 a record
  // counts as 3 records, with 100 bytes left over.
  file.RecordCount = static_cast<int64_t>(file.Image.Size() / file.RecordLength);
  // The header fields are shorter than a record, so they may be readable in a file too short for
  // one; the count check keeps HasHeader false there.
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
  int error = 0;
  file.Present = file.Image.Open(file.Path, &error);
  // The error number is kept only for a failed open, so OpenError is 0 exactly when the file is
  // present.
  file.OpenError = file.Present ? 0 : error;
  Describe(file);
  return file;
}

namespace {

// The bytes of a whole disk image, mapped, as the FAT reader reads them.
class MappedImageReader : public platform::fat::ImageReader {
 public:
  // Keeps a reference, so the image must outlive the reader.
  explicit MappedImageReader(const FileImage& image) : image_(image) {}
  bool Read(uint64_t offset, void* bytes, size_t n) override {
    const uint8_t* at = image_.At(offset, n);
    // A range the image cannot supply comes back as null and turns into a failed read, with
    // `bytes` left untouched.
    if (at == nullptr) return false;
    if (n > 0) std::memcpy(bytes, at, n);
    return true;
  }
  uint64_t Size() override { return image_.Size(); }

 private:
  const FileImage& image_;
};

enum class Location { kDirectory, kImage, kNeither };

// What `path` names. A plain image's path (no partition, no directory in
// it) is its own image path, so the one stat answers both questions.
Location Locate(const std::string& path) {
  struct stat st {};
  // An empty path stands for the current directory.
  bool found = ::stat(path.empty() ? "." : path.c_str(), &st) == 0;
  if (found && S_ISDIR(st.st_mode)) return Location::kDirectory;
  const std::string image = platform::fat::SplitImagePath(path).Image;
  // For "c.img::STOCK" the first stat finds nothing, as no file has that name; the second asks
  // about "c.img" alone.
  if (image != path) found = ::stat(image.c_str(), &st) == 0;
  return found && S_ISREG(st.st_mode) ? Location::kImage : Location::kNeither;
}

Database OpenImageDatabase(const std::string& location) {
  Database db;
  db.Directory = location;
  db.IsImage = true;
  const platform::fat::ImagePath split = platform::fat::SplitImagePath(location);
  // The first name inside an image follows "::", later ones a slash: "c.img" gives
  // "c.img::codex.idx", and "c.img::STOCK" gives "c.img::STOCK/codex.idx".
  const std::string prefix = location + (location.find("::") == std::string::npos ? "::" : "/");
  // Filled in before anything is opened, so that both early returns below leave all four files
  // with a spec, a path and an error.
  for (FileId id : kAllFiles) {
    db.Files[id].Spec = &SpecOf(id);
    db.Files[id].Path = prefix + std::string(SpecOf(id).Name);
    db.Files[id].OpenError = EIO;
  }
  FileImage whole;
  int error = 0;
  if (!whole.Open(split.Image, &error)) {
    db.ImageProblem = split.Image + " cannot be read: " + std::strerror(error);
    return db;
  }
  // The reader and the volume work on `whole`, which ends with this function; the files are
  // therefore copied out, not left pointing into it.
  MappedImageReader reader(whole);
  platform::fat::Volume volume;
  std::string problem;
  // The directory is looked for only once the volume has opened; whichever step fails leaves its
  // reason in `problem`.
  if (!volume.Open(reader, split.Partition, &problem) || !volume.SelectDirectory(split.Directory, &problem)) {
    db.ImageProblem = location + " is no FAT disk image that can be read: " + problem;
    return db;
  }
  for (StockFile& file : db.Files) {
    platform::fat::FileMap map;
    const int found = volume.Find(file.Spec->Name, &map, &problem);
    if (found == 0) {
      file.Present = file.Image.CopyFromDiskImage(map, reader, &error);
      file.OpenError = file.Present ? 0 : error;
    } else {
      // Find's result is itself the error number. Only EIO also sets ImageProblem, so a file that
      // is merely missing does not mark the image as bad; with several EIO results the last one's
      // text stays.
      file.OpenError = found;
      if (found == EIO) db.ImageProblem = location + ": " + problem;
    }
    Describe(file);
  }
  return db;
}

}  // namespace

bool IsDirectoryOrImage(const std::string& path) { return Locate(path) != Location::kNeither; }

Database OpenDatabase(const std::string& directory) {
  if (Locate(directory) == Location::kImage) return OpenImageDatabase(directory);
  Database db;
  db.Directory = directory;
  // An empty directory gives the bare name, since a leading slash would point at the root.
  const auto inDirectory = [&](const char* name) {
    return directory.empty() ? std::string(name) : directory + "/" + name;
  };
  for (FileId id : kAllFiles) {
    StockFile& file = db.Files[id];
    const std::string wanted(SpecOf(id).Name);
    platform::DosName name;
    const int found = platform::FindDosName(directory.c_str(), wanted.c_str(), &name);
    // Neither of the two files is opened: Present stays false, and the path shows the plain name
    // because no single name on disk can stand for it.
    if (found == ENOTUNIQ) {
      file.Spec = &SpecOf(id);
      file.Path = inDirectory(wanted.c_str());
      file.OpenError = ENOTUNIQ;
      file.Clash[0] = inDirectory(name.Found);
      file.Clash[1] = inDirectory(name.Other);
      Describe(file);
      continue;
    }
    // When the lookup fails, the plain name is still tried, so that the open itself supplies the
    // error number.
    file = OpenStockFile(inDirectory(found == 0 ? name.Found : wanted.c_str()), id);
  }
  return db;
}

std::vector<std::string> NameClashes(const Database& db) {
  std::vector<std::string> lines;
  for (const StockFile& file : db.Files) {
    // Reads Clash only under this error, the one case in which OpenDatabase fills it.
    if (file.OpenError != ENOTUNIQ) continue;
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
    // The pointer decides, not the size: an empty span with a non-null pointer is a present file
    // without a header.
    file.Present = bytes.data() != nullptr;
    file.OpenError = file.Present ? 0 : ENOENT;
    if (file.Present) file.Image = FileImage::FromMemory(bytes);
    Describe(file);
  }
  return db;
}

std::optional<IndexId> IndexByName(std::string_view name) {
  for (IndexId index : kAllIndexes) {
    // The comparison is exact, so "Code" does not match "code".
    if (SpecOf(FileOf(index)).IndexName == name) return index;
  }
  return std::nullopt;
}

}  // namespace stockdb
