/*
 * Keeps the labels a transfer sets and prints one progress line made of the step text, the
 * percentage and, during handshake retries, the retry count and seconds waited. Changes to these
 * go through ShowProgress, which prints only when the built line differs from the one last shown.
 * On a terminal the line is rewritten in place and left open; PrintOwnLine writes other lines
 * above it, and Finish closes it.
 */
#include "cli/ConsoleTransferView.h"

#include <unistd.h>

#include <string>

namespace vorn {

// Auto chooses terminal mode only when the output stream is a terminal.
ConsoleTransferView::ConsoleTransferView(FILE* out, bool verbose, Mode mode, Clock& clock)
    : out_(out),
      clock_(clock),
      verbose_(verbose),
      terminal_(mode == Mode::Terminal || (mode == Mode::Auto && isatty(fileno(out)))) {}

ConsoleTransferView::~ConsoleTransferView() { Finish(); }

void ConsoleTransferView::SetText(TransferLabel label, const std::string& text) {
  // The comparison runs before storing. A label never set reads as empty, so first setting it to
  // "" is no change.
  const bool changed = texts_[label] != text;
  texts_[label] = text;
  if (label == TransferLabel::RetryLabel) {
    // "RepeatConnectDevice:=N"
    const size_t at = text.find_last_not_of("0123456789");
    // The trailing digits are taken: "RepeatConnectDevice:=12" gives "12", and text made only of
    // digits is taken whole.
    const std::string digits = at == std::string::npos ? text : text.substr(at + 1);
    // No digits, or more than six, count as 0, which keeps stoi within int.
    const int n = digits.empty() || digits.size() > 6 ? 0 : std::stoi(digits);
    // The clock starts only on the step from no retries to some, so the wait is measured from the
    // first retry.
    if (n > 0 && retries_ == 0) retryStartMs_ = clock_.MonotonicMs();
    retries_ = n;
    ShowProgress();
    return;
  }
  // The device answered the handshake: the retries are over.
  if (label == TransferLabel::SerialLabel && retries_ > 0) {
    retries_ = 0;
    ShowProgress();
  }
  if (changed && label == TransferLabel::StepText) ShowProgress();
}

std::string ConsoleTransferView::Text(TransferLabel label) const {
  const auto it = texts_.find(label);
  return it == texts_.end() ? std::string{} : it->second;
}

void ConsoleTransferView::SetErrorLabelVisible(bool visible) {
  if (!visible) return;
  const std::string text = Text(TransferLabel::ErrorLabel);
  if (!text.empty()) PrintOwnLine(text);
}

void ConsoleTransferView::AddLine(TransferList list, const std::string& line) {
  if (verbose_ && list == TransferList::EventLog) PrintOwnLine(line);
}

void ConsoleTransferView::SetProgress(int percent) {
  // The first SetProgress always counts as a change, even to 0.
  const bool changed = !progressSet_ || percent != percent_;
  percent_ = percent;
  progressSet_ = true;
  if (changed) ShowProgress();
}

std::string ConsoleTransferView::ProgressLine() const {
  const std::string step = Text(TransferLabel::StepText);
  const std::string pct = std::to_string(percent_) + "%";
  std::string line = step.empty() ? pct : step + " " + pct;
  if (retries_ > 0) {
    // Whole seconds, truncated: 4500 ms shows as 4.
    const int64_t seconds = (clock_.MonotonicMs() - retryStartMs_) / 1000;
    line +=
        " (повтор " + std::to_string(retries_) + ", ожидание " + std::to_string(seconds) + " с)";
  }
  return line;
}

void ConsoleTransferView::ShowProgress() {
  const std::string line = ProgressLine();
  if (line == shown_) return;
  shown_ = line;
  if (terminal_) {
    // Rewrite in place and clear what a longer previous line left behind.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
    open_ = true;
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

void ConsoleTransferView::PrintOwnLine(const std::string& line) {
  if (terminal_ && open_) {
    // Put the line above the progress line, then draw the progress again.
    std::fprintf(out_, "\r\x1b[K%s\n\r%s\x1b[K", line.c_str(), shown_.c_str());
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

void ConsoleTransferView::Finish() {
  if (terminal_ && open_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  // open_ is cleared so that a second Finish, as from the destructor, adds no newline.
  open_ = false;
}

}  // namespace vorn
