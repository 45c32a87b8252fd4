/*
 * Stores every label a transfer sets and prints lines headed by the line's name. It prints the
 * error label whenever it is both visible and non-empty, and the event log when verbose.
 */
#include "cli/LineTransferView.h"

namespace vorn {

LineTransferView::LineTransferView(std::string lineName, bool verbose, FILE* out)
    : name_(std::move(lineName)), verbose_(verbose), out_(out) {}

void LineTransferView::Print(const std::string& text) {
  // One write per line: lines of other threads never cut into it.
  const std::string line = "[" + name_ + "] " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void LineTransferView::SetText(TransferLabel label, const std::string& text) {
  labels_[label] = text;
  // An error text set while the label is already visible is printed at once. Set earlier, it is
  // printed when the label is made visible.
  if (label == TransferLabel::ErrorLabel && errorShown_ && !text.empty()) Print(text);
}

std::string LineTransferView::Text(TransferLabel label) const {
  const auto it = labels_.find(label);
  return it == labels_.end() ? std::string() : it->second;
}

void LineTransferView::SetErrorLabelVisible(bool visible) {
  errorShown_ = visible;
  if (visible && !Text(TransferLabel::ErrorLabel).empty()) Print(Text(TransferLabel::ErrorLabel));
}

void LineTransferView::AddLine(TransferList list, const std::string& line) {
  if (verbose_ && list == TransferList::EventLog) Print(line);
}

}  // namespace vorn
