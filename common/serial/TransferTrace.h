#pragma once
// The link code's writer into the transfer window. It counts the lines it
// added to each list so the "clear when longer than n" rules need nothing
// from the window. Works without a window (the network monitor's port).
#include <string>

#include "common/TransferView.h"

namespace vorn {

class TransferTrace {
 public:
  explicit TransferTrace(TransferView* view = nullptr) : view_(view) {}

  void SetText(TransferLabel label, const std::string& text);
  std::string Text(TransferLabel label) const;
  void AddLine(TransferList list, const std::string& line);
  void Clear(TransferList list);
  int Count(TransferList list) const { return counts_[static_cast<int>(list)]; }
  TransferView* View() const { return view_; }

 private:
  TransferView* view_;
  int counts_[3] = {0, 0, 0};
};

}  // namespace vorn
