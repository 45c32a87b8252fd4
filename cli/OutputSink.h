#pragma once
// Where a command's text output goes while it is written piece by piece:
// standard output, or a file that takes its name only once it is complete
// (a failed run leaves any existing file as it was). Memory stays at one
// buffer whatever the size of the output.
#include <string>
#include <string_view>

#include "common/AtomicFile.h"

namespace vorn::cli {

class OutputSink {
 public:
  // Empty path: standard output. False with the reason in *why.
  bool Open(const std::string& path, std::string* why);
  void Write(std::string_view text);
  // Flushes; a file is made durable and given its name. False with the
  // reason in *why when something was not written.
  bool Finish(std::string* why);

 private:
  bool Flush();

  std::string path_;
  PendingFile file_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace vorn::cli
