/*
 * Holds one device's settings image behind a settings object chosen by the image's kind, together
 * with its four channel totals.
 */
#include "main/archive/DeviceSnapshot.h"

namespace vorn {

// A gas settings object exists from construction, so Settings() has something to refer to before
// any image is set.
DeviceSnapshot::DeviceSnapshot() : settings_(NewSettingsObject(DeviceKind::Gas)) {}

DeviceSnapshot DeviceSnapshot::FromImage(const SettingsImage& image) {
  DeviceSnapshot s;
  s.SetImage(image);
  return s;
}

DeviceSnapshot::DeviceSnapshot(DeviceSnapshot&&) noexcept = default;
DeviceSnapshot& DeviceSnapshot::operator=(DeviceSnapshot&&) noexcept = default;
DeviceSnapshot::~DeviceSnapshot() = default;

// The kind must be decided first, because it picks the settings object's type. The object is then
// replaced and loaded with the image.
void DeviceSnapshot::SetImage(const SettingsImage& image) {
  kind_ = DeviceKindOfImage(image);
  settings_ = NewSettingsObject(kind_);
  settings_->LoadImage(image);
}

// Channels are numbered 1 to 4. Outside that range a read gives 0 and a write is ignored.
float DeviceSnapshot::VcTotalValue(int channel) const {
  if (channel < 1 || channel > 4) return 0;
  return vcTotal_[static_cast<size_t>(channel - 1)];
}

void DeviceSnapshot::SetVcTotal(int channel, float value) {
  if (channel < 1 || channel > 4) return;
  vcTotal_[static_cast<size_t>(channel - 1)] = value;
}

void DeviceSnapshot::SetVcTotals(const VolumeRecord& stored) {
  for (int n = 1; n <= 4; ++n) SetVcTotal(n, stored.VcTotal[static_cast<size_t>(n - 1)]);
}

}  // namespace vorn
