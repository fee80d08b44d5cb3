// A network printer on the loopback interface, for a queue whose device is
// socket://127.0.0.1:PORT: it takes every connection the spooler's socket
// backend makes and keeps the bytes of each as one job.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace printing_test {

class CapturingPrinter {
 public:
  // Listens on 127.0.0.1 at a port the system picks. Throws
  // std::runtime_error when it cannot.
  CapturingPrinter();
  ~CapturingPrinter();
  CapturingPrinter(const CapturingPrinter&) = delete;
  CapturingPrinter& operator=(const CapturingPrinter&) = delete;

  std::string DeviceUri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

  // Whether one job came whole (its connection closed by the sender)
  // within `seconds`, and no other by then: its bytes in *job. The failure
  // says how many came.
  testing::AssertionResult WaitForOneJob(int seconds, std::string* job);

  // The jobs received whole so far.
  std::vector<std::string> Jobs();

 private:
  void Serve();
  void Receive(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable received_;
  std::vector<std::string> jobs_;
  std::thread thread_;
};

// Whether `job` is a PDF document (its first bytes said when not); written
// to `path` when it is, for poppler's tools to read.
testing::AssertionResult ReceivedPdf(const std::string& job, const std::string& path);

}  // namespace printing_test
