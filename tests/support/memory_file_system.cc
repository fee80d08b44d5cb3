/*
 * Keeps files in a map from name to shared node and directories in a set of names. Normal() turns
 * a caller's path into the key used for lookups and parent checks, while the caller's own spelling
 * goes into the error Status. Opening or creating a file hands out a MemoryFile that shares its
 * node with the map, so handles and linked names see each other's writes at once, and a handle
 * goes on working after its name is renamed or removed. Failures carry errno numbers, chosen by
 * looking at the name and its parent directory before the tree is changed.
 */
#include "tests/support/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace testing_support {
namespace {

using base::Status;
using Node = MemoryFileSystem::Node;

// A write far past the end would need the memory of a sparse file.
constexpr uint64_t kLargestFile = uint64_t{1} << 28;

// What Look says of a file, by its name or by a handle open on it.
void FactsOfNode(const Node& node, platform::FileFacts* facts) {
  *facts = {};
  facts->Kind = platform::FileKind::kFile;
  facts->Size = node.Content.size();
  facts->Mode = node.Mode;
  // One device number serves the whole tree, so the inode alone tells whether two names are links
  // to one file.
  facts->Device = 1;
  facts->Inode = node.Inode;
}

// An open handle. It owns a share of the node, not a name, so removing or replacing the name
// leaves its content readable here. The access flags are fixed at opening; the node's Mode is
// stored but never checked against them.
class MemoryFile : public platform::File {
 public:
  MemoryFile(std::shared_ptr<Node> node, std::string path, bool readable, bool writable)
      : node_(std::move(node)), path_(std::move(path)), readable_(readable), writable_(writable) {}

  const std::string& Path() const override { return path_; }

  // Reading at or past the end is not an error: it returns Ok with *done at 0. A read across the
  // end is cut short: with 10 bytes of content, offset 8 and n 5 give *done = 2.
  Status ReadAt(uint64_t offset, void* bytes, size_t n, size_t* done) override {
    *done = 0;
    if (!readable_) return Status::System(EBADF, "read", path_);
    const auto& content = node_->Content;
    // Must come before the subtraction below, which would wrap around for an offset past the end.
    if (offset >= content.size()) return Status::Ok();
    *done = std::min<size_t>(n, content.size() - static_cast<size_t>(offset));
    std::memcpy(bytes, content.data() + offset, *done);
    return Status::Ok();
  }
  Status Read(void* bytes, size_t n, size_t* done) override {
    Status read = ReadAt(position_, bytes, n, done);
    // Moves by what was really read; ReadAt sets *done to 0 before it can fail, so a refused read
    // leaves the position alone.
    position_ += *done;
    return read;
  }
  // Overwrites in place and grows the file when the write ends past it. A gap is filled with zeros
  // by resize: writing 2 bytes at offset 6 of a 4-byte file gives 8 bytes, with 4 and 5 zero.
  Status WriteAt(uint64_t offset, const void* bytes, size_t n) override {
    if (!writable_) return Status::System(EBADF, "write", path_);
    // The offset is tested first so that kLargestFile - offset cannot wrap; testing offset + n
    // instead could overflow for a huge offset.
    if (offset > kLargestFile || n > kLargestFile - offset) return Status::System(EFBIG, "write", path_);
    auto& content = node_->Content;
    if (content.size() < offset + n) content.resize(static_cast<size_t>(offset + n));
    // With n of 0 the content may be empty and either pointer null, which memcpy does not allow.
    if (n != 0) std::memcpy(content.data() + offset, bytes, n);
    return Status::Ok();
  }
  // Writes at the position that Read also moves, which starts at 0 for each handle; ReadAt and
  // WriteAt leave it alone. A failed write does not advance it.
  Status Append(const void* bytes, size_t n) override {
    Status written = WriteAt(position_, bytes, n);
    if (written.IsOk()) position_ += n;
    return written;
  }
  Status Size(uint64_t* size) override {
    *size = node_->Content.size();
    return Status::Ok();
  }
  Status Look(platform::FileFacts* facts) override {
    FactsOfNode(*node_, facts);
    return Status::Ok();
  }
  Status SetSize(uint64_t size) override {
    if (!writable_) return Status::System(EBADF, "write", path_);
    if (size > kLargestFile) return Status::System(EFBIG, "write", path_);
    node_->Content.resize(static_cast<size_t>(size));
    return Status::Ok();
  }
  Status Preallocate(uint64_t, uint64_t) override { return Status::System(EOPNOTSUPP, "allocate", path_); }
  Status SetMode(uint32_t mode) override {
    // Keeps the permission, set-id and sticky bits and drops any file type bits: 0100644 is stored
    // as 0644.
    node_->Mode = mode & 07777;
    return Status::Ok();
  }
  Status SetOwner(uint32_t, uint32_t) override { return Status::Ok(); }
  Status Sync() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }
  // The content is a vector that a later write may reallocate, so a pointer into it could not stay
  // valid as a mapping must.
  Status Map(std::unique_ptr<platform::Mapping>*) override { return Status::System(ENODEV, "map", path_); }

 private:
  std::shared_ptr<Node> node_;
  std::string path_;
  bool readable_;
  bool writable_;
  uint64_t position_ = 0;
};

// Standard output and error: what is written goes nowhere.
class NullStream : public platform::File {
 public:
  const std::string& Path() const override { return path_; }
  Status ReadAt(uint64_t, void*, size_t, size_t* done) override {
    *done = 0;
    return Status::Ok();
  }
  Status Read(void*, size_t, size_t* done) override {
    *done = 0;
    return Status::Ok();
  }
  Status WriteAt(uint64_t, const void*, size_t) override { return Status::Ok(); }
  Status Append(const void*, size_t) override { return Status::Ok(); }
  Status Size(uint64_t* size) override {
    *size = 0;
    return Status::Ok();
  }
  Status Look(platform::FileFacts* facts) override {
    *facts = {};
    facts->Kind = platform::FileKind::kStream;
    return Status::Ok();
  }
  Status SetSize(uint64_t) override { return Status::System(EINVAL, "write", path_); }
  Status Preallocate(uint64_t, uint64_t) override { return Status::System(EOPNOTSUPP, "allocate", path_); }
  Status SetMode(uint32_t) override { return Status::Ok(); }
  Status SetOwner(uint32_t, uint32_t) override { return Status::Ok(); }
  // Refused as fsync refuses a descriptor that cannot be synchronised, such as a pipe.
  Status Sync() override { return Status::System(EINVAL, "flush", path_); }
  Status Close() override { return Status::Ok(); }
  Status Map(std::unique_ptr<platform::Mapping>*) override { return Status::System(ENODEV, "map", path_); }

 private:
  std::string path_ = "standard output";
};

// The key up to its last slash: "db/a" gives "db", while "a" and "/a" both give "", the root.
// Expects a key from Normal(), since a trailing slash would make a name its own parent.
std::string ParentOf(const std::string& key) {
  const size_t slash = key.rfind('/');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

// Takes the path apart at its slashes and joins the parts that are neither empty nor ".":
// "./db//a/" becomes "db/a". A ".." is kept as an ordinary name and does not climb.
std::string MemoryFileSystem::Normal(const std::string& path) {
  std::string key;
  size_t at = 0;
  if (!path.empty() && path[0] == '/') {
    key = "/";
    at = 1;
  }
  // Running up to and including size() handles the last part, or an empty one after a trailing
  // slash; at then becomes size() + 1 and the loop ends.
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") {
      if (!key.empty() && key.back() != '/') key += '/';
      key += part;
    }
    at = end + 1;
  }
  return key == "/" ? std::string() : key;
}

MemoryFileSystem::MemoryFileSystem(const MemoryFileSystem& other)
    : directories_(other.directories_), nextInode_(other.nextInode_), made_(other.made_) {
  // Maps each original node to its copy, so that two names sharing a node here share one new node
  // too. Copying per name would split hard links into separate files. Inode numbers are carried
  // over unchanged.
  std::map<const Node*, std::shared_ptr<Node>> copies;
  for (const auto& [name, node] : other.files_) {
    auto& copy = copies[node.get()];
    if (copy == nullptr) copy = std::make_shared<Node>(*node);
    files_[name] = copy;
  }
}

void MemoryFileSystem::Put(const std::string& path, const Bytes& bytes) {
  auto& node = files_[Normal(path)];
  // The map's operator[] has just inserted a null pointer if the name was new. An existing node is
  // kept and only its content replaced, so links and open handles see the new bytes.
  if (node == nullptr) {
    node = std::make_shared<Node>();
    node->Inode = nextInode_++;
  }
  node->Content = bytes;
}

// The pointer leads into the live node: it shows later writes and dangles once the last name and
// handle of the file are gone.
const MemoryFileSystem::Bytes* MemoryFileSystem::Get(const std::string& path) const {
  const auto found = files_.find(Normal(path));
  return found == files_.end() ? nullptr : &found->second->Content;
}

std::vector<std::string> MemoryFileSystem::Names() const {
  std::vector<std::string> names(directories_.begin(), directories_.end());
  for (const auto& [name, node] : files_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

// Looks at the immediate parent only. For "db/x" it gives ENOTDIR if "db" is a file and ENOENT if
// "db" does not exist.
int MemoryFileSystem::ParentMissing(const std::string& key) const {
  const std::string parent = ParentOf(key);
  if (IsDirectory(parent)) return 0;
  return files_.count(parent) != 0 ? ENOTDIR : ENOENT;
}

std::string MemoryFileSystem::Unique() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string six;
  uint64_t n = ++made_;
  // Writes the counter in base 62, lowest digit first: 1 gives "baaaaa", 62 gives "abaaaa". Names
  // repeat only after 62^6 calls.
  for (int i = 0; i < 6; ++i, n /= 62) six += kLetters[n % 62];
  return six;
}

Status MemoryFileSystem::OpenFile(const std::string& path, Open how, std::unique_ptr<platform::File>* file) {
  const std::string key = Normal(path);
  if (IsDirectory(key)) return Status::System(EISDIR, "open", path);
  const auto found = files_.find(key);
  // ParentMissing returns 0 when the directory is there and just the file is absent, which is
  // still ENOENT.
  if (found == files_.end()) return Status::System(ParentMissing(key) != 0 ? ParentMissing(key) : ENOENT, "open", path);
  *file = std::make_unique<MemoryFile>(found->second, path, how != Open::kWrite, how != Open::kRead);
  return Status::Ok();
}

Status MemoryFileSystem::OpenForReading(const std::string& path, std::unique_ptr<platform::File>* file) {
  return OpenFile(path, Open::kRead, file);
}

Status MemoryFileSystem::OpenForWriting(const std::string& path, std::unique_ptr<platform::File>* file) {
  return OpenFile(path, Open::kWrite, file);
}

Status MemoryFileSystem::OpenForUpdate(const std::string& path, std::unique_ptr<platform::File>* file) {
  return OpenFile(path, Open::kUpdate, file);
}

// The shared end of the creating calls. It takes the normal key for the tree and the caller's
// spelling for errors and the handle's Path(). A taken name is reported before a missing parent,
// and nothing is inserted on failure.
Status MemoryFileSystem::Make(const std::string& key, const std::string& shown, uint32_t mode,
                              std::unique_ptr<platform::File>* file) {
  if (key.empty() || IsDirectory(key) || files_.count(key) != 0) return Status::System(EEXIST, "create", shown);
  if (const int missing = ParentMissing(key); missing != 0) return Status::System(missing, "create", shown);
  auto node = std::make_shared<Node>();
  node->Mode = mode & 07777;
  node->Inode = nextInode_++;
  files_[key] = node;
  *file = std::make_unique<MemoryFile>(node, shown, true, true);
  return Status::Ok();
}

Status MemoryFileSystem::CreateNew(const std::string& path, uint32_t mode, std::unique_ptr<platform::File>* file) {
  return Make(Normal(path), path, mode, file);
}

Status MemoryFileSystem::CreateOrReplace(const std::string& path, uint32_t mode,
                                         std::unique_ptr<platform::File>* file) {
  const std::string key = Normal(path);
  const auto found = files_.find(key);
  if (found == files_.end()) return Make(key, path, mode, file);
  // Emptied in place, as truncation does: the inode and Mode stay, the mode argument is not used,
  // and a backup name linked to this node is emptied with it. A directory of this name is not in
  // files_, so it went to Make above and got EEXIST.
  found->second->Content.clear();
  *file = std::make_unique<MemoryFile>(found->second, path, true, true);
  return Status::Ok();
}

Status MemoryFileSystem::CreateTemporary(const std::string& prefix, std::unique_ptr<platform::File>* file,
                                         std::string* path) {
  *path = prefix + std::to_string(kProcessId) + "-" + Unique();
  // With prefix "db/t" the first name made is "db/t1-baaaaa". *path is filled in even when this
  // fails, for example because "db" is missing.
  return Make(Normal(*path), *path, 0600, file);
}

std::unique_ptr<platform::File> MemoryFileSystem::StandardStream(int) { return std::make_unique<NullStream>(); }

// A name that does not exist still returns Ok, with the facts left at their defaults, so callers
// must judge by the facts and not by the Status.
Status MemoryFileSystem::Look(const std::string& path, platform::FileFacts* facts, bool) {
  *facts = {};
  const std::string key = Normal(path);
  if (IsDirectory(key)) {
    facts->Kind = platform::FileKind::kDirectory;
    facts->Mode = 0755;
    facts->Device = 1;
    return Status::Ok();
  }
  const auto found = files_.find(key);
  if (found != files_.end()) FactsOfNode(*found->second, facts);
  return Status::Ok();
}

// Tests existence alone; neither the write flag nor the stored Mode matters.
Status MemoryFileSystem::MayAccess(const std::string& path, bool) {
  const std::string key = Normal(path);
  if (IsDirectory(key) || files_.count(key) != 0) return Status::Ok();
  return Status::System(ENOENT, "access", path);
}

Status MemoryFileSystem::Rename(const std::string& from, const std::string& to, Replace replace) {
  const std::string source = Normal(from), target = Normal(to);
  const auto found = files_.find(source);
  if (found == files_.end()) {
    // Moving a directory would mean rewriting the key of everything below it; it is refused with
    // EXDEV, the error rename gives across devices.
    return Status::System(IsDirectory(source) ? EXDEV : ENOENT, "rename", from);
  }
  if (IsDirectory(target)) return Status::System(EISDIR, "rename", from);
  if (const int missing = ParentMissing(target); missing != 0) return Status::System(missing, "rename", from);
  // Comes before the Replace::kNo test, which would otherwise find the file itself in the way and
  // answer EEXIST.
  if (source == target) return Status::Ok();
  if (replace == Replace::kNo && files_.count(target) != 0) return Status::System(EEXIST, "rename", from);
  // Take the node before erasing, since erase invalidates found. A file replaced at the target
  // lives on while another name or an open handle holds it.
  std::shared_ptr<Node> node = found->second;
  files_.erase(found);
  files_[target] = std::move(node);
  return Status::Ok();
}

Status MemoryFileSystem::KeepBackup(const std::string& path, const std::string& backup) {
  const std::string source = Normal(path), target = Normal(backup);
  const auto found = files_.find(source);
  if (found == files_.end()) return Status::System(ENOENT, "keep a backup of", path);
  if (IsDirectory(target) || files_.count(target) != 0) return Status::System(EEXIST, "keep a backup of", path);
  if (const int missing = ParentMissing(target); missing != 0) return Status::System(missing, "keep a backup of", path);
  // Links a second name to the same node rather than copying. Renaming a new file over path then
  // leaves the old bytes under backup, but writing to path in place changes both.
  files_[target] = found->second;
  return Status::Ok();
}

Status MemoryFileSystem::Remove(const std::string& path) {
  const std::string key = Normal(path);
  if (IsDirectory(key)) return Status::System(EISDIR, "remove", path);
  if (files_.erase(key) == 0) return Status::System(ENOENT, "remove", path);
  return Status::Ok();
}

Status MemoryFileSystem::MakeDirectory(const std::string& path) {
  const std::string key = Normal(path);
  // The root counts as a directory, so making it gives EEXIST and "" never enters directories_.
  if (IsDirectory(key) || files_.count(key) != 0) return Status::System(EEXIST, "make the directory", path);
  if (const int missing = ParentMissing(key); missing != 0) return Status::System(missing, "make the directory", path);
  directories_.insert(key);
  return Status::Ok();
}

Status MemoryFileSystem::MakeTemporaryDirectory(const std::string& prefix, std::string* path) {
  *path = prefix + std::to_string(kProcessId) + "-" + Unique();
  return MakeDirectory(*path);
}

Status MemoryFileSystem::RemoveDirectory(const std::string& path) {
  const std::string key = Normal(path);
  if (key.empty()) return Status::System(EBUSY, "remove the directory", path);
  if (!IsDirectory(key)) {
    return Status::System(files_.count(key) != 0 ? ENOTDIR : ENOENT, "remove the directory", path);
  }
  std::vector<std::string> names;
  ListDirectory(path, &names).IgnoreError();  // the directory is there: listing it cannot fail
  // Refusing a directory that still has entries keeps the rule that a created name has an existing
  // parent.
  if (!names.empty()) return Status::System(ENOTEMPTY, "remove the directory", path);
  directories_.erase(key);
  return Status::Ok();
}

Status MemoryFileSystem::ListDirectory(const std::string& path, std::vector<std::string>* names) {
  names->clear();
  const std::string key = Normal(path);
  if (!IsDirectory(key)) return Status::System(files_.count(key) != 0 ? ENOTDIR : ENOENT, "list", path);
  const auto add = [&](const std::string& name) {
    // Takes direct children only and strips the parent: for "db", "db/a" is listed as "a" and
    // "db/a/b" is passed over. The key.size() + 1 skips the slash.
    if (!name.empty() && ParentOf(name) == key) names->push_back(name.substr(key.empty() ? 0 : key.size() + 1));
  };
  // Directories come first and then files, each group in key order, so the list as a whole is not
  // sorted.
  for (const std::string& directory : directories_) add(directory);
  for (const auto& [name, node] : files_) add(name);
  return Status::Ok();
}

Status MemoryFileSystem::SyncDirectory(const std::string& directory) {
  if (!IsDirectory(Normal(directory))) return Status::System(ENOENT, "flush", directory);
  return Status::Ok();
}

Status MemoryFileSystem::ChangeDirectory(const std::string& path) {
  // One tree with its root as the working directory.
  return Status::System(ENOTSUP, "enter", path);
}

Status MemoryFileSystem::WorkingDirectory(std::string* path) {
  *path = "/";
  return Status::Ok();
}

Status MemoryFileSystem::RunProgram(const std::string& program, const std::vector<std::string>&,
                                    const std::vector<std::string>&, std::chrono::milliseconds, platform::ProgramEnd*) {
  return Status::System(ENOENT, "run", program);
}

}  // namespace testing_support
