/*
 * Runs the simulated device. The constructor writes the scenario's settings image into flash once.
 * Archives are laid out again only when the device clock's hour differs from the last one laid
 * out, and flash reads go through that check first. Current values come from the generator for the
 * configured channels in turn, then may be shaped by the motion settings.
 */
#include "sim/SimDevice.h"

#include <cmath>

#include "common/Bytes.h"

#include "sim/ArchiveLayout.h"
#include "sim/ScenarioImage.h"

namespace vorn::sim {

SimDevice::SimDevice(const Scenario& scenario, int64_t monoMs)
    : generator_(scenario),
      clock_(scenario.ClockStart(), monoMs),
      channels_(scenario.ActiveChannels()) {
  const auto image = BuildScenarioImage(scenario);
  ArchiveLayout::WriteSettings(flash_, image);
  Refresh(monoMs);
}

std::string SimDevice::Identification() {
  // "Ворн-2 " in code page 866.
  return std::string("\x82\xae\xe0\xad-2 ", 7);
}

void SimDevice::Refresh(int64_t monoMs) {
  // Counting the hour from the seconds value means any clock write that lands in another hour,
  // even an earlier one, makes the next flash access rewrite the archives. A write within the same
  // hour does not.
  const int64_t hour = ToSeconds(clock_.Now(monoMs)) / 3600;
  if (hour == laidOutHour_) return;
  ArchiveLayout::WriteArchives(flash_, generator_, clock_.Now(monoMs));
  laidOutHour_ = hour;
}

void SimDevice::ReadClock(int address, int count, int64_t monoMs, uint8_t* out) const {
  clock_.Read(address, count, monoMs, out);
}

bool SimDevice::WriteClock(int address, const uint8_t* data, int count, int64_t monoMs) {
  return clock_.Write(address, data, count, monoMs);
}

void SimDevice::ReadFlash(int sector, int address, int count, int64_t monoMs, uint8_t* out) {
  Refresh(monoMs);
  flash_.Read(sector, address, count, out);
}

const FlashMemory& SimDevice::Flash(int64_t monoMs) {
  Refresh(monoMs);
  return flash_;
}

std::array<uint8_t, 48> SimDevice::NextCurrentValues(int64_t monoMs) {
  if (channels_.empty()) {
    // With no channels, a zeroed record with only its first byte set is returned and the answer
    // counter does not move.
    std::array<uint8_t, 48> r{};
    r[0] = 0xC9;
    return r;
  }
  // With channels {2, 5}, the answers go 2, 5, 2, 5 and so on, and the modulo wraps the
  // ever-growing index.
  const int channel = channels_[nextChannel_ % channels_.size()];
  ++nextChannel_;
  const SimDateTime now = clock_.Now(monoMs);
  std::array<uint8_t, 48> r = generator_.CurrentValues(channel, now);
  ++answers_;
  if (motion_.drift) {
    // A wave of a few percent over about ten minutes, out of step per
    // channel; the totals (offsets 27 and 31) are left as they are.
    const double seconds = static_cast<double>(now.minute * 60 + now.second);
    // The wave repeats every 600 seconds of minute and second. Adding the channel shifts each
    // channel's wave, and adding the offset shifts the four values apart.
    const double phase = 2 * M_PI * seconds / 600.0 + channel;
    for (int offset : {7, 15, 19, 23}) {
      const float v = GetF32(&r[static_cast<size_t>(offset)]);
      if (std::isfinite(v))
        PutF32(&r[static_cast<size_t>(offset)],
               v * static_cast<float>(1 + 0.03 * std::sin(phase + offset)));
    }
    const float t = GetF32(&r[11]);
    if (std::isfinite(t)) PutF32(&r[11], t + static_cast<float>(1.5 * std::sin(phase)));
  }
  // With the setting at 3, the third, sixth and later answers have their temperature replaced,
  // after any drift.
  if (motion_.invalidTemperatureEvery > 0 && answers_ % motion_.invalidTemperatureEvery == 0) {
    PutU32(&r[11], 0x7F800001u);  // no value
  }
  return r;
}

}  // namespace vorn::sim
