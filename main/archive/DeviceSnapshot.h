#pragma once
// The device as one settings read found it: its kind, the settings object of
// that kind over the image, the identity texts, the serial, the start text,
// the clock, the channel totals and the parameter changes read with it. The
// session keeps the current one; storage, reports, the monitor and the
// windows read it, the archive download works from it.
//
//   DeviceSnapshot device = DeviceSnapshot::FromImage(image);   // a stored ".usd"
//   char medium = static_cast<char>(device.MediumOf(2));
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/ParamRecord.h"
#include "main/device/DevImage.h"
#include "main/device/DeviceIdentity.h"
#include "main/device/DeviceKind.h"

namespace vorn {

class DeviceSnapshot {
 public:
  // Nothing read: a cleared gas image, no serial, no clock.
  DeviceSnapshot();
  // A stored image: its kind and the settings object of that kind. Nothing
  // the device itself said (serial, identity, clock, start) is set.
  static DeviceSnapshot FromImage(const SettingsImage& image);

  DeviceSnapshot(DeviceSnapshot&&) noexcept;
  DeviceSnapshot& operator=(DeviceSnapshot&&) noexcept;
  ~DeviceSnapshot();

  // Takes the image: the kind from its channel media, a settings object of
  // that kind loaded with it.
  void SetImage(const SettingsImage& image);

  DeviceKind Kind() const { return kind_; }
  DevImage& Settings() { return *settings_; }
  const DevImage& Settings() const { return *settings_; }
  // The settings object's bytes, as written to the ".usd" file.
  const SettingsImage& Image() const { return settings_->ImageBytes(); }
  // Medium byte of channel n (1..4); 0xFF outside.
  uint8_t MediumOf(int n) const { return settings_->MediumOf(n); }

  // Channel total at standard conditions, channel 1..4; 0 outside.
  float VcTotalValue(int channel) const;
  void SetVcTotal(int channel, float value);
  // The four totals of a ".vc" file.
  void SetVcTotals(const VolumeRecord& stored);

  // Name, set-up by, owner, object and program owner of the image.
  DeviceIdentity Identity;
  // Canonical serial of a completed settings read; empty otherwise.
  std::string Serial;
  // Start of operation as the settings report prints it (20 characters).
  std::string StartText;
  // The device clock's date (without time of day) and hour; 0 when not read.
  TDateTime ClockDate = 0;
  int ClockHour = 0;
  // Parameter changes read with the settings (list lines for the window).
  std::vector<ParamRow> ParamRows;

 private:
  DeviceKind kind_ = DeviceKind::Gas;
  std::unique_ptr<DevImage> settings_;
  std::array<float, 4> vcTotal_{};
};

}  // namespace vorn
