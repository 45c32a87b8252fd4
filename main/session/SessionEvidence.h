#pragma once
// What a transfer keeps for disputes when the user turned it on in
// "Vorn2a.options": every clock read is compared with the computer's clock
// (a line in the transfer window, a row in the device's clock-check log, a
// warning beyond the threshold; the device clock is never written here),
// and a settings image that differs from the last one kept is kept as a
// dated copy beside the ".usd".
#include <string>
#include <vector>

#include "common/Host.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/archive/DownloadOptions.h"
#include "main/evidence/ClockCheck.h"

namespace vorn {

struct EvidenceSettings {
  bool clockCheck = false;
  int clockThresholdSeconds = kDefaultClockThresholdSeconds;
  bool settingsHistory = false;

  bool AnyOn() const { return clockCheck || settingsHistory; }
  // From "Vorn2a.options" in `programDir`; a missing file is all off.
  static EvidenceSettings Load(const std::string& programDir);
};

class SessionEvidence {
 public:
  explicit SessionEvidence(Host& host);

  void SetSettings(const EvidenceSettings& s) { settings_ = s; }
  const EvidenceSettings& Settings() const { return settings_; }

  // A new transfer: the readings of the last one are dropped.
  void BeginTransfer();
  // Every clock read of the transfer that decoded: the device's date and time.
  void ClockRead(TDateTime device);
  // After a completed settings read (the serial and tables are known): logs
  // the readings of this transfer and keeps a changed settings image.
  void SettingsRead(const DeviceSnapshot& device, const DownloadOptions& options);

  // Clock readings of the current transfer and whether one exceeded the
  // threshold.
  const std::vector<ClockReading>& Readings() const { return readings_; }
  bool DriftExceeded() const { return exceeded_; }

 private:
  Host& host_;
  EvidenceSettings settings_;
  std::vector<ClockReading> readings_;
  size_t logged_ = 0;  // readings already in the device's log
  bool exceeded_ = false;
};

}  // namespace vorn
