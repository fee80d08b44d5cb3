#include "base/status.h"

#include <cstring>

namespace base {

namespace {
const std::string kEmpty;
}

Status::Status(const Status& other) : rep_(other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr) {}

Status& Status::operator=(const Status& other) {
  if (this != &other) rep_ = other.rep_ ? std::make_unique<Rep>(*other.rep_) : nullptr;
  return *this;
}

Status Status::Make(Kind kind, int error, std::string_view detail, std::string_view step, std::string_view file) {
  Status status;
  status.rep_ = std::make_unique<Rep>();
  status.rep_->kind = kind;
  status.rep_->error = error;
  status.rep_->detail = detail;
  status.rep_->step = step;
  status.rep_->file = file;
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

Status::Kind Status::kind() const { return rep_ ? rep_->kind : Kind::kOk; }
int Status::Errno() const { return rep_ ? rep_->error : 0; }
const std::string& Status::File() const { return rep_ ? rep_->file : kEmpty; }
const std::string& Status::Step() const { return rep_ ? rep_->step : kEmpty; }
const std::string& Status::Detail() const { return rep_ ? rep_->detail : kEmpty; }

Status& Status::InFile(std::string_view file) {
  if (rep_ && rep_->file.empty()) rep_->file = file;
  return *this;
}

Status& Status::AtStep(std::string_view step) {
  if (rep_ && rep_->step.empty()) rep_->step = step;
  return *this;
}

std::string Status::ToString() const {
  if (!rep_) return "OK";
  std::string text = rep_->step;
  if (!rep_->file.empty()) {
    if (!text.empty()) text += ' ';
    text += rep_->file;
  }
  if (!text.empty()) text += ": ";
  if (rep_->kind == Kind::kSystem) {
    text += std::strerror(rep_->error);
    if (!rep_->detail.empty()) text += " (" + rep_->detail + ")";
  } else {
    text += rep_->detail;
  }
  return text;
}

}  // namespace base
