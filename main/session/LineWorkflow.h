#pragma once
// Holds the line of a device session for one workflow (a download, a
// connect, a clock write, a link test, programming the modem, a link
// opening). Only one runs at a time: while one holds the line, another
// guard is not acquired and its workflow must do nothing. The view is told
// before the first byte and after the last, so that the windows put up the
// transfer window with its stop and keep a second command from starting.
//
//   LineWorkflow work(busy_, view_);
//   if (!work.Acquired()) return false;
#include <functional>

namespace vorn {

class LineWorkflow {
 public:
  LineWorkflow(bool& busy, const std::function<void(bool running)>& view)
      : busy_(busy), view_(view), acquired_(!busy) {
    if (!acquired_) return;
    busy_ = true;
    if (view_) view_(true);
  }
  ~LineWorkflow() {
    if (!acquired_) return;
    if (view_) view_(false);
    busy_ = false;
  }
  LineWorkflow(const LineWorkflow&) = delete;
  LineWorkflow& operator=(const LineWorkflow&) = delete;

  bool Acquired() const { return acquired_; }

 private:
  bool& busy_;
  const std::function<void(bool)>& view_;
  bool acquired_;
};

}  // namespace vorn
