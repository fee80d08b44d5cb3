#include "stock/output_check.h"

#include <string>

#include "platform/dos_name.h"
#include "platform/env.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "dos/system.h"
#include "stock/data_drive.h"
#include "stock/stock_files.h"
#include "text/name_case.h"

namespace stock {
namespace {

using platform::FileFacts;
using platform::FileKind;

constexpr char kNothingWritten[] = "; nothing was printed or written";

// What `path` is, followed through links; missing when it cannot be told.
FileFacts LookAt(const std::string& path) {
  FileFacts facts;
  if (!platform::Files()->Look(path, &facts).IsOk()) facts = {};
  return facts;
}

// The same file: the device and inode on Linux, the volume and file index
// on Windows.
bool SameFile(const FileFacts& a, const FileFacts& b) {
  return a.Kind != FileKind::kMissing && b.Kind != FileKind::kMissing && a.Device == b.Device && a.Inode == b.Inode;
}

// The directory a path's last name is in, as a path of its own ("/" for
// "/x", "C:\" for "C:\x").
std::string DirectoryOf(const std::string& path) {
  const char* last = platform::LastPathSeparator(path.c_str());
  if (last == nullptr) return ".";
  const size_t at = static_cast<size_t>(last - path.c_str());
  std::string directory = path.substr(0, at);
  if (directory.empty() || directory.back() == ':') directory = path.substr(0, at + 1);
  return directory;
}

std::string LastNameOf(const std::string& path) {
  const char* last = platform::LastPathSeparator(path.c_str());
  return last == nullptr ? path : std::string(last + 1);
}

// What of the selected database writing `path` would destroy, in words
// ("STOCKDAT.DTA of the database in /home/ann/stock"); "" for nothing.
std::string StockFileAt(const std::string& path) {
  const FileFacts target = LookAt(path);
  // In an image the stock files have no name of their own outside it.
  if (const std::string image = DataImage(); !image.empty()) {
    if (!SameFile(target, LookAt(image))) return {};
    return "the disk image the database " + platform::DataLocation() + " is read from";
  }
  const std::string place = platform::DataLocation();
  for (const char* name : kStockFileNames) {
    platform::DosName found;
    if (platform::FindDosName("", name, &found) != 0) continue;
    if (SameFile(target, LookAt(found.Found))) return std::string(found.Found) + " of the database in " + place;
  }
  // A name the store looks for, there or not yet there: the store would
  // open the printout as its file, or find it made when it creates one.
  if (!SameFile(LookAt(DirectoryOf(path)), LookAt("."))) return {};
  const std::string name = LastNameOf(path);
  for (const char* stockName : kStockFileNames) {
    if (text::SameNameWithoutCase(name, stockName)) return std::string(stockName) + " of the database in " + place;
  }
  return {};
}

}  // namespace

void RefuseBlankPrintingCommand() {
  const char* printer = platform::CurrentEnv()->Setting("STOCK_LPT1");
  if (printer == nullptr || printer[0] != '|') return;
  for (const char* c = printer + 1; *c != '\0'; ++c) {
    if (*c != ' ' && *c != '\t') return;
  }
  platform::Notice(std::string("STOCK_LPT1=") + printer +
                   " names no printing command; put the printing command after the |, or name a file" + kNothingWritten);
  platform::EndProcess(2);
}

void RefuseOutputsOverStockFiles() {
  platform::Env* env = platform::CurrentEnv();
  bool refused = false;
  const char* printer = env->Setting("STOCK_LPT1");
  const bool unset = printer == nullptr || printer[0] == '\0';
  if (unset) printer = "LPT1.PRN";
  if (printer[0] != '|') {
    if (const std::string hit = StockFileAt(platform::InStartingDirectory(printer)); !hit.empty()) {
      platform::Notice((unset ? std::string("LPT1.PRN (STOCK_LPT1 unset)") : "STOCK_LPT1=" + std::string(printer)) +
                       " is " + hit +
                       ", which printing would overwrite; name another file" + kNothingWritten);
      refused = true;
    }
  }
  if (const std::string dump = platform::ScreenDumpPath(); !dump.empty()) {
    if (const std::string hit = StockFileAt(dump); !hit.empty()) {
      platform::Notice("STOCK_SCREEN_DUMP=" + std::string(env->Setting("STOCK_SCREEN_DUMP")) + " is " + hit +
                       ", which the screen dump would replace; name another file" + kNothingWritten);
      platform::LeaveScreenUndumped();
      refused = true;
    }
  }
  if (refused) platform::EndProcess(2);
}

}  // namespace stock
