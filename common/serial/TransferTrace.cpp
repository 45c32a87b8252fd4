/*
 * Forwards label and list writes to an optional window and keeps its own per-list line counts, so
 * counting works with no window. Without a window, Text returns an empty string.
 */
#include "common/serial/TransferTrace.h"

namespace vorn {

void TransferTrace::SetText(TransferLabel label, const std::string& text) {
  if (view_) view_->SetText(label, text);
}

std::string TransferTrace::Text(TransferLabel label) const {
  return view_ ? view_->Text(label) : std::string();
}

void TransferTrace::AddLine(TransferList list, const std::string& line) {
  ++counts_[static_cast<int>(list)];
  if (view_) view_->AddLine(list, line);
}

void TransferTrace::Clear(TransferList list) {
  counts_[static_cast<int>(list)] = 0;
  if (view_) view_->ClearList(list);
}

}  // namespace vorn
