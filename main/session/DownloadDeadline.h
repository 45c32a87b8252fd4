#pragma once
// A time limit for one download on a polling line: the download calls the
// event pump between its steps and while it waits for bytes, so the pump is
// where the limit is checked, on the download's own thread. Once the limit
// has passed, every pump stops the transfer the way the stop button does,
// until the download returns and the limit is disarmed.
//
//   DownloadDeadline deadline(clock, [&] { host.AbortCode = AbortCode::Stopped; });
//   Host host{clock, deadline, dialogs, view};
//   deadline.Arm(600000);
//   session.Download(...);
//   const bool abandoned = deadline.Disarm();
#include <cstdint>
#include <functional>

#include "common/Clock.h"
#include "common/EventPump.h"

namespace vorn {

class DownloadDeadline final : public EventPump {
 public:
  DownloadDeadline(Clock& clock, std::function<void()> expire);

  // Starts the limit now; 0 or less: no limit.
  void Arm(int64_t limitMs);
  // Ends it; true when the limit was reached while it was armed.
  bool Disarm();
  bool Expired() const { return expired_; }

  void ProcessMessages() override;

 private:
  Clock& clock_;
  std::function<void()> expire_;
  bool armed_ = false;
  bool expired_ = false;
  int64_t deadline_ = 0;
};

}  // namespace vorn
