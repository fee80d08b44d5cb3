// The real machine: POSIX calls behind the Env interface.
//
// Handles are file descriptors. Reads are served from a read-only mapping of
// the file where one could be made (file_mapping.h), else with pread. A
// drive may stand for a disk image: the stock files are then read from its
// FAT volume (fat_volume.h), each under a duplicate of the image's read-only
// descriptor, and never written. The printer device, the terminal state and
// the buffered keyboard bytes belong to the one PosixEnv of the process
// (DefaultEnv()); a second instance would fight over them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
#include "fat/fat_volume.h"

namespace platform {

class PosixEnv : public Env {
 public:
  PosixEnv();

  int OpenExisting(const char* path, int* handle) override;
  int CreateNew(const char* path, int* handle) override;
  int CreateOrReplace(const char* path, int* handle) override;
  int FileSize(int handle, int64_t* size) override;
  int ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) override;
  int WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) override;
  int Close(int handle) override;

  // STOCK_LPT1: "|command" pipes to /bin/sh -c command; any other value is a
  // file or device; unset (or empty), LPT1.PRN in the current directory.
  int OpenPrinterDevice() override;
  int WritePrinterDevice(const void* bytes, size_t n) override;
  int ClosePrinterDevice() override;

  int ReadInputByte() override;
  bool InputIsTerminal() override { return inputIsTerminal_; }

  bool OutputIsTerminal() override { return outputIsTerminal_; }
  void WriteTerminal(const char* bytes, size_t n) override;
  void WriteErrorOutput(const char* bytes, size_t n) override;
  void SetRawInput(bool raw) override;

  void ToneOn(int hz) override;
  void ToneOff() override {}
  void WaitMilliseconds(int ms) override;

  DateTime Now() override;
  bool SelectDrive(char letter) override;
  bool SelectDirectory(const char* path) override;
  std::string CurrentDirectory() override;
  std::string DataLocation() override;
  std::string SelectionProblem() override { return selectionProblem_; }
  std::vector<std::string> LocationsBelowHolding(const char* name) override;
  size_t FreeMemory() override;
  const char* Setting(const char* name) override;
  [[noreturn]] void Exit(int code) override;

 private:
  // Makes later reads of the file copies from a read-only mapping of it
  // (file_mapping.h); a file that cannot be mapped is read with pread.
  void MapForReading(int handle);
  // A disk image as the place of the stock files: IMAGE[@N][::DIR]. False
  // (with selectionProblem_ set when `path` is an image) otherwise.
  bool SelectImage(const char* path);
  // Lets go of the image in use, if any: its mapping and its descriptor.
  void CloseImage();
  // The file of the image a handle stands for; nullptr for other handles.
  const fat::FileMap* ImageFileOf(int handle) const;
  int OpenInImage(const char* name, int* handle);

  // The image in use: its descriptor (mapped for reading), its volume and
  // the files open in it, each under a duplicate descriptor of its own.
  class MappedImage : public fat::ImageReader {
   public:
    int Fd = -1;
    int64_t Bytes = 0;
    bool Read(uint64_t offset, void* bytes, size_t n) override;
    uint64_t Size() override { return static_cast<uint64_t>(Bytes); }
  };
  MappedImage image_;
  fat::Volume volume_;
  std::string imageLocation_;
  std::string imageDirectory_;  // the directory in the image, as the path names it
  struct ImageFile {
    int Handle;
    fat::FileMap Map;
  };
  std::vector<ImageFile> imageFiles_;
  std::string selectionProblem_;
  int OpenPrinterPipe(const char* command);

  bool inputIsTerminal_;
  bool outputIsTerminal_;

  int printerFd_ = -1;
  pid_t printerChild_ = -1;

  // Keyboard bytes are read in chunks; a terminal in key-at-a-time mode hands
  // over only what was typed, so this never waits for more than one key.
  unsigned char input_[256];
  size_t inputNext_ = 0;
  size_t inputEnd_ = 0;
  bool inputEnded_ = false;
};

}  // namespace platform
