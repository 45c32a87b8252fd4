#pragma once
// The transfer window for the command-line tool: one progress line with the
// step text and the percentage. On a terminal the line is rewritten in place
// ("\r"); elsewhere a new line is printed only when the step text or the
// percentage changes. While the handshake retries, the line carries the
// retry count and the seconds since the first retry, as the transfer window
// shows them. With `verbose` the event-log lines are printed too. A shown
// error label is printed as a line of its own.
#include <cstdio>
#include <map>
#include <string>

#include "common/Clock.h"
#include "common/TransferView.h"

namespace vorn {

class ConsoleTransferView final : public TransferView {
 public:
  enum class Mode { Auto, Terminal, Lines };
  explicit ConsoleTransferView(FILE* out = stderr, bool verbose = false, Mode mode = Mode::Auto,
                               Clock& clock = SystemClock::Instance());
  ~ConsoleTransferView() override;

  void SetText(TransferLabel label, const std::string& text) override;
  std::string Text(TransferLabel label) const override;
  void SetErrorLabelVisible(bool visible) override;
  void AddLine(TransferList list, const std::string& line) override;
  void ClearList(TransferList) override {}
  void SetProgress(int percent) override;

  // Ends a progress line left open on the terminal, so that what follows
  // starts on a line of its own.
  void Finish();

 private:
  std::string ProgressLine() const;
  void ShowProgress();
  void PrintOwnLine(const std::string& line);

  FILE* out_;
  Clock& clock_;
  bool verbose_;
  bool terminal_;
  std::map<TransferLabel, std::string> texts_;
  int percent_ = 0;
  bool progressSet_ = false;
  std::string shown_;         // the progress line last printed
  bool open_ = false;         // a terminal line without its newline yet
  int retries_ = 0;           // handshake retries in a row
  int64_t retryStartMs_ = 0;  // monotonic time of the first of them
};

}  // namespace vorn
