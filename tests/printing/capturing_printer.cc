/*
 * Accepts TCP connections on a loopback port in a background thread and keeps the bytes of a
 * finished one as a job for the test to collect. Connections are served one at a time, so a second
 * sender waits in the listen backlog until the first is done. Jobs pass to the test's thread
 * through a vector guarded by a mutex. Both loops poll with a short timeout, so the destructor's
 * stop flag ends them even when nothing arrives.
 */
#include "tests/printing/capturing_printer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "tests/support/scratch_dir.h"

namespace printing_test {

namespace {

// How long a poll waits before the thread looks whether it is to stop.
constexpr int kPollMilliseconds = 50;

}  // namespace

CapturingPrinter::CapturingPrinter() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port; getsockname below writes the chosen one back into
  // address.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // Saved first, since close may overwrite errno.
    const int error = errno;
    ::close(listener_);
    throw std::runtime_error(std::string("listening on 127.0.0.1: ") + std::strerror(error));
  }
  port_ = ntohs(address.sin_port);
  // Started last: Serve needs the listening socket, and a throw above leaves no thread to join.
  thread_ = std::thread([this] { Serve(); });
}

CapturingPrinter::~CapturingPrinter() {
  stopping_ = true;
  // Joined before the close, so Serve never polls a closed descriptor.
  thread_.join();
  ::close(listener_);
}

void CapturingPrinter::Serve() {
  while (!stopping_) {
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Receive(connection);
    ::close(connection);
  }
}

// Reads until the sender shuts its side: the socket backend then waits for
// the printer to close the connection before it calls the job printed.
void CapturingPrinter::Receive(int connection) {
  std::string job;
  char buffer[65536];
  while (!stopping_) {
    pollfd ready{connection, POLLIN, 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    const ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    job.append(buffer, static_cast<size_t>(got));
  }
  // A job cut off by the destructor is dropped, not stored as if whole.
  if (stopping_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  received_.notify_all();
}

testing::AssertionResult CapturingPrinter::WaitForOneJob(int seconds, std::string* job) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Ends at the first job rather than after the full time; the predicate also catches one stored
  // before this call.
  received_.wait_for(lock, std::chrono::seconds(seconds), [&] { return !jobs_.empty(); });
  if (jobs_.size() != 1) {
    return testing::AssertionFailure() << jobs_.size() << " jobs received in " << seconds << " seconds, not one";
  }
  *job = jobs_.front();
  return testing::AssertionSuccess();
}

std::vector<std::string> CapturingPrinter::Jobs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

testing::AssertionResult ReceivedPdf(const std::string& job, const std::string& path) {
  if (!job.starts_with("%PDF-")) return testing::AssertionFailure() << "not a PDF: " << job.substr(0, 64);
  testing_support::WriteFile(path, job);
  return testing::AssertionSuccess();
}

}  // namespace printing_test
