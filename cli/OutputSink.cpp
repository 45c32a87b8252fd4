/*
 * Collects written text in one string and writes it out whenever it reaches 64 KiB, and again at
 * Finish. An empty path sends it to standard output; otherwise it goes to a PendingFile that takes
 * its name only when Finish succeeds. The first write error is kept in error_.
 */
#include "cli/OutputSink.h"

#include <unistd.h>

#include <cerrno>
#include "common/SystemError.h"

namespace vorn::cli {

namespace {
constexpr size_t kBufferSize = 1 << 16;
}

bool OutputSink::Open(const std::string& path, std::string* why) {
  path_ = path;
  buffer_.reserve(kBufferSize * 2);
  if (path.empty()) return true;
  if (!file_.Open(path)) {
    if (why) *why = SystemErrorText(errno);
    return false;
  }
  return true;
}

void OutputSink::Write(std::string_view text) {
  buffer_.append(text);
  if (buffer_.size() >= kBufferSize) Flush();
}

bool OutputSink::Flush() {
  const int fd = path_.empty() ? STDOUT_FILENO : file_.Fd();
  size_t done = 0;
  // Once error_ is set, later Flush calls write nothing but still clear the buffer, so memory
  // stays bounded after a failure.
  while (done < buffer_.size() && error_ == 0) {
    const ssize_t n = ::write(fd, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  buffer_.clear();
  return error_ == 0;
}

bool OutputSink::Finish(std::string* why) {
  Flush();
  if (error_ == 0 && !path_.empty() && !file_.Publish(Existing::Replace)) error_ = errno;
  if (error_ != 0 && why) *why = SystemErrorText(error_);
  return error_ == 0;
}

}  // namespace vorn::cli
