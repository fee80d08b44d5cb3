/*
 * Builds, copies and words the outcome of an operation. The failure factories go through Make,
 * which allocates the Rep; a null rep_ means success throughout, so the readers fall back to kOk,
 * 0 or kEmpty. A failure can gain its file and step as it is passed up, until ToString or Describe
 * turns it into text.
 */
#include "base/status.h"

#include <cerrno>
#include <cstring>

namespace base {

namespace {
const std::string kEmpty;
}

// Copies the Rep itself, not the pointer, so context added to a copy leaves the original
// unchanged.
Status::Status(const Status& other) : rep_(other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr) {}

Status& Status::operator=(const Status& other) {
  if (this != &other) rep_ = other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr;
  return *this;
}

Status Status::Make(Kind kind, int error, std::string_view detail, std::string_view step, std::string_view file) {
  Status status;
  status.rep_ = std::make_unique<Rep>();
  status.rep_->What = kind;
  status.rep_->Error = error;
  status.rep_->Detail = detail;
  status.rep_->Step = step;
  status.rep_->File = file;
  return status;
}

Status Status::System(int error, std::string_view step, std::string_view file) {
  if (error == 0) return Status();
  return Make(Kind::kSystem, error, {}, step, file);
}

Status Status::Damaged(std::string_view detail, std::string_view file) {
  return Make(Kind::kDamaged, 0, detail, {}, file);
}

Status Status::Invalid(std::string_view detail, std::string_view file) {
  return Make(Kind::kInvalid, 0, detail, {}, file);
}

Status::Kind Status::KindOf() const { return rep_ ? rep_->What : Kind::kOk; }
int Status::Errno() const { return rep_ ? rep_->Error : 0; }
// The reference points into the Rep, so it lasts only until this Status is destroyed, assigned to
// or moved from.
const std::string& Status::File() const { return rep_ ? rep_->File : kEmpty; }
const std::string& Status::Step() const { return rep_ ? rep_->Step : kEmpty; }
const std::string& Status::Detail() const { return rep_ ? rep_->Detail : kEmpty; }

Status& Status::InFile(std::string_view file) {
  // Success has no Rep to hold a name, so it passes through unchanged.
  if (rep_ && rep_->File.empty()) rep_->File = file;
  return *this;
}

Status& Status::AtStep(std::string_view step) {
  if (rep_ && rep_->Step.empty()) rep_->Step = step;
  return *this;
}

std::string Status::ToString() const {
  if (!rep_) return "OK";
  std::string text = rep_->Step;
  if (!rep_->File.empty()) {
    if (!text.empty()) text += ' ';
    text += rep_->File;
  }
  // The colon needs something before it: step "open" and file "A.DTA" give "open A.DTA: " and the
  // reason, while a failure with neither is the reason alone.
  if (!text.empty()) text += ": ";
  if (rep_->What == Kind::kSystem) {
    text += std::strerror(rep_->Error);
    if (!rep_->Detail.empty()) text += " (" + rep_->Detail + ")";
  } else {
    text += rep_->Detail;
  }
  return text;
}

std::string Describe(const Status& status) {
  switch (status.KindOf()) {
    case Status::Kind::kOk:
      return "no error";
    case Status::Kind::kSystem:
      return std::strerror(status.Errno());
    case Status::Kind::kDamaged:
      return status.Detail().empty() ? "the contents are damaged" : status.Detail();
    case Status::Kind::kInvalid:
      return status.Detail().empty() ? "invalid input" : status.Detail();
  }
  return "no error";
}

Status WithStep(const Status& cause, std::string_view step, std::string_view file) {
  switch (cause.KindOf()) {
    case Status::Kind::kOk:
      return Status();
    case Status::Kind::kSystem:
      return Status::System(cause.Errno(), step, file);
    case Status::Kind::kDamaged:
      // AtStep returns an lvalue reference to the temporary; without std::move the return would
      // copy the Rep, a second allocation.
      return std::move(Status::Damaged(cause.Detail(), file).AtStep(step));
    case Status::Kind::kInvalid:
      break;
  }
  return std::move(Status::Invalid(cause.Detail(), file).AtStep(step));
}

bool IsNoRoom(int error) {
  return error == ENOSPC || error == EFBIG
#ifdef EDQUOT
         || error == EDQUOT
#endif
      ;
}

}  // namespace base
