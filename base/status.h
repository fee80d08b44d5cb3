// What an operation came to, as one value: success, or what failed and
// where.
//
// Every layer returns its errors as a Status: the FAT reader, the file
// system, the tools' steps. A failure carries
//   - its kind: the machine refused (an error number from the operating
//     system), a file's contents are damaged, or what we were given is
//     wrong (an argument, an input row);
//   - the error number, for the machine's refusals;
//   - the context the message needs: the file, the step ("open", "write",
//     "rename to STOCKDAT.BAK"), and for our own faults the words.
// Operations do not print; the caller that prints composes the message from
// these parts, in its own words, or takes ToString()'s plain form.
//
// Success costs one null pointer and no allocation, so a Status may be
// returned from calls made per record. (The store's process-wide StoreOk and
// StoreIoCode are not this: they are the programs' behaviour, kept as the
// store has them.)
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace base {

// [[nodiscard]]: a step's failure dropped on the floor is a failure nobody
// hears of; where a caller means to drop one (a clean-up after another
// failure, whose own failure changes nothing), it says so with IgnoreError().
class [[nodiscard]] Status {
 public:
  enum class Kind {
    kOk,
    kSystem,   // the operating system refused: Errno() says why
    kDamaged,  // a file's contents are not what they must be: Detail() says how
    kInvalid,  // an argument or an input is wrong: Detail() says how
  };

  Status() = default;  // success
  Status(const Status& other);
  Status& operator=(const Status& other);
  Status(Status&&) noexcept = default;
  Status& operator=(Status&&) noexcept = default;

  static Status Ok() { return Status(); }
  // `error` is an errno value; 0 gives success.
  static Status System(int error, std::string_view step = {}, std::string_view file = {});
  static Status Damaged(std::string_view detail, std::string_view file = {});
  static Status Invalid(std::string_view detail, std::string_view file = {});

  bool IsOk() const { return rep_ == nullptr; }
  explicit operator bool() const { return IsOk(); }
  Kind KindOf() const;
  // The errno value of a kSystem failure; 0 otherwise.
  int Errno() const;
  const std::string& File() const;
  const std::string& Step() const;
  const std::string& Detail() const;

  // Context added on the way up, where the lower layer did not know it: a
  // file system call knows the path it was given, a command knows which of
  // the four stock files that was. Each sets the part only where it is
  // still empty, so the innermost knowledge wins.
  Status& InFile(std::string_view file);
  Status& AtStep(std::string_view step);

  // "STEP FILE: WHAT" in the plainest words, for a caller with no wording
  // of its own: "write /data/CODEX.IDX: No space left on device",
  // "STOCKDAT.DTA: the record length is 0".
  std::string ToString() const;

  // Drops the status on purpose: a best-effort step whose failure the
  // caller can do nothing about. The comment beside each call says why.
  void IgnoreError() const {}

 private:
  struct Rep {
    Kind What = Kind::kOk;
    int Error = 0;
    std::string File;
    std::string Step;
    std::string Detail;
  };
  static Status Make(Kind kind, int error, std::string_view detail, std::string_view step, std::string_view file);

  std::unique_ptr<Rep> rep_;  // null: success
};

// What went wrong, in the words after "cannot write FILE: ": the
// operating system's words for a refusal ("No space left on device"), the
// detail of a damaged file or a wrong input, and for a failure that carries
// neither, its kind ("the contents are damaged", "invalid input"); success
// is "no error". Never the "Success" strerror gives for 0.
std::string Describe(const Status& status);

// `cause` again as the failure to `step` `file`, for a caller whose words
// name the step its own way ("create" where the file system said "open"):
// the kind, error number and detail kept, the step and the file replaced;
// success stays success.
Status WithStep(const Status& cause, std::string_view step, std::string_view file);

// Whether the errno value `error` says there is no room for what was
// written (a full disk, a quota, a file grown past what the file system
// holds): the failure a user answers by freeing space or writing elsewhere.
bool IsNoRoom(int error);

}  // namespace base
