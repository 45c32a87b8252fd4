/*
 * Holds a device's settings image as a fixed-size byte array, with a separate conversion table
 * store, and reads typed fields out of it. SelectChannel sets the current channel used by Medium,
 * ChannelRecord, SensorDescriptor, SensorRecord and ConversionTableImpl. The *Of variants take the
 * channel explicitly and return kNotConfigured or a default record outside 1..4. Most offsets are
 * fixed in the image namespace, but a few come from the layout passed to the constructor.
 * LoadImage replaces only the image bytes, so the conversion store keeps its entries across
 * reloads.
 */
#include "main/device/DevImage.h"

#include <algorithm>
#include <limits>

#include "common/Bytes.h"
#include "common/CodePage.h"

namespace vorn {

DevImage::DevImage(const image::ShiftedFields& layout) : layout_(layout) { ClearImage(); }

void DevImage::ClearImage() {
  image_.fill(0xFF);
  // Region C starts zeroed with 'D' in its first byte, while the rest of the image reads as erased
  // 0xFF.
  std::fill_n(image_.begin() + image::kRegionC, image::kRegionCSize, 0);
  image_[image::kRegionC] = 'D';
  // Device name and serial number get the CP866 placeholder text, so they read back through
  // TextAt.
  const std::string noData = Utf8ToCp866("Нет данных");
  PutPString(&image_[image::kDeviceName], image::kDeviceNameMax, noData);
  PutPString(&image_[image::kSerial], image::kSerialMax, noData);
}

bool DevImage::LoadImage(std::span<const uint8_t> bytes) {
  // A buffer of any other size is rejected and the current image stays as it was.
  if (bytes.size() != image_.size()) return false;
  std::copy(bytes.begin(), bytes.end(), image_.begin());
  return true;
}

std::string DevImage::RangeErrorText(int n) {
  return "Номер канала " + std::to_string(n) + " не допускается";
}

DeviceResult DevImage::SelectChannel(int n) {
  // On failure the previously selected channel stays selected.
  if (n < 1 || n > 4) return {DeviceError::ChannelOutOfRange, RangeErrorText(n)};
  channel_ = n;
  return {};
}

uint8_t DevImage::Medium() const { return MediumOf(channel_); }

uint8_t DevImage::MediumOf(int n) const {
  if (n < 1 || n > 4) return kNotConfigured;
  return image_[image::kChannels + image::kChannelSize * (n - 1)];
}

TChannelRecord DevImage::ChannelRecordOf(int n) const {
  if (n < 1 || n > 4) return TChannelRecord();
  return TChannelRecord(&image_[image::kChannels + image::kChannelSize * (n - 1)]);
}

TChannelRecord DevImage::ChannelRecord() const { return ChannelRecordOf(channel_); }

SensorRef DevImage::SensorDescriptor(int slot) const { return ChannelRecord().Descriptor(slot); }

bool DevImage::AllChannelsUnused() const {
  for (int n = 1; n <= 4; ++n) {
    if (MediumOf(n) != kNotConfigured) return false;
  }
  return true;
}

bool DevImage::AnyChannelHasMedium(uint8_t medium) const {
  for (int n = 1; n <= 4; ++n) {
    if (MediumOf(n) == medium) return true;
  }
  return false;
}

std::optional<size_t> DevImage::RecordAddress(uint8_t type, uint8_t number) {
  size_t base = 0;
  size_t index = number;
  size_t count = 0;
  // An unknown type gives column -1, which falls to the default and yields no address.
  switch (SensorIndexTable::KindColumn(type).value_or(-1)) {
    case 0:
    case 3:
      base = image::kRegionR;
      count = 16;
      break;
    case 1:
      base = image::kRegionF;
      count = 8;
      break;
    case 2:
      base = image::kRegionA;
      count = 2;
      break;
    case 4:
      base = image::kRegionC;
      // Kind 4 packs seven record numbers into each slot: number 14 gives index 2, and number 21
      // gives index 3, which has no address.
      index = number / 7;
      count = 3;
      break;
    default:
      return std::nullopt;
  }
  // The index must stay below the region's count, for example 16 for kinds 0 and 3.
  if (index >= count) return std::nullopt;
  return base + image::kSensorRecordSize * index;
}

std::optional<size_t> DevImage::SensorRecordOffset(uint8_t medium, int slot, SensorRef ref,
                                                   int n) const {
  const SensorIndexTable* table = IndexTableFor(medium);
  if (table == nullptr) return std::nullopt;
  // The descriptor counts only when its record number equals the one the medium's index table
  // expects for this slot, type and channel.
  const uint8_t expected = table->Expected(slot, ref.type, n);
  // 255 is "no sensor" even when the descriptor carries 255 itself.
  if (expected == SensorIndexTable::kNone || expected != ref.record) return std::nullopt;
  return RecordAddress(ref.type, expected);
}

std::optional<TSensorRecord> DevImage::SensorRecord(int slot) const {
  // Without a selected channel there is no descriptor to look up.
  if (channel_ < 1) return std::nullopt;
  const auto offset = SensorRecordOffset(Medium(), slot, SensorDescriptor(slot), channel_);
  if (!offset) return std::nullopt;
  return TSensorRecord(*offset, &image_[*offset]);
}

ConversionTableEntry* DevImage::ConversionTableImpl(int slot) {
  const SensorRef key = SensorDescriptor(slot);
  for (auto& entry : store_) {
    // Returns the first entry that either carries this slot's descriptor or is free. A free entry
    // placed before the keyed one is therefore returned instead of it. Returns nullptr when
    // neither exists.
    if (entry.key == key || entry.IsFree()) return &entry;
  }
  return nullptr;
}

const ConversionTableEntry* DevImage::ConversionTableImpl(int slot) const {
  // The const overload shares the search by casting away const; the search itself does not modify
  // the store.
  return const_cast<DevImage*>(this)->ConversionTableImpl(slot);
}

std::string DevImage::TextAt(size_t offset, size_t max) const {
  // The field needs max + 1 bytes from the offset inside the image, otherwise the text is empty.
  if (offset + 1 + max > image_.size()) return {};
  const std::string raw = GetPString(&image_[offset], max);
  return Cp866ToUtf8(raw);
}

uint8_t DevImage::ByteAt(size_t offset) const {
  // Offsets past the end read as the erased value 0xFF.
  return offset < image_.size() ? image_[offset] : 0xFF;
}

float DevImage::FloatAt(size_t offset) const {
  // A float that would need bytes past the end reads as NaN.
  if (offset + 4 > image_.size()) return std::numeric_limits<float>::quiet_NaN();
  return GetF32(&image_[offset]);
}

std::string DevImage::DeviceName() const {
  return TextAt(image::kDeviceName, image::kDeviceNameMax);
}
std::string DevImage::SerialNumber() const { return TextAt(image::kSerial, image::kSerialMax); }
std::string DevImage::SetupBy() const { return TextAt(image::kSetupBy, image::kTextMax); }
std::string DevImage::ProgramVersion() const {
  return TextAt(image::kProgramVersion, image::kTextMax);
}
std::string DevImage::Owner() const { return TextAt(image::kOwner, image::kTextMax); }
std::string DevImage::Object() const { return TextAt(image::kObject, image::kTextMax); }
std::string DevImage::ProgramOwner() const { return TextAt(layout_.programOwner, image::kTextMax); }

ClockStamp DevImage::ProgrammedAt() const { return ClockStamp(&image_[image::kProgrammedAt]); }
ClockStamp DevImage::StartOfOperation() const {
  return ClockStamp(&image_[image::kStartOfOperation]);
}

ClockStamp DevImage::StartOfOperationShifted() const {
  const int hour = ContractHour();
  // Contract hours 0, 24 and above, including 0xFF, give the unshifted stamp.
  if (hour < 1 || hour > 23) return StartOfOperation();
  return StartOfOperation().ShiftedBy(hour);
}

uint8_t DevImage::ContractHour() const { return image_[image::kContractHour]; }
uint8_t DevImage::CompressibilityMethod() const { return image_[image::kCompressibilityMethod]; }
float DevImage::SubstituteCompressibility() const {
  return FloatAt(image::kSubstituteCompressibility);
}
uint8_t DevImage::OutputChannel() const { return image_[image::kOutputChannel]; }
float DevImage::OutputCoefficient() const { return FloatAt(image::kOutputCoefficient); }
uint8_t DevImage::DaylightSaving() const { return image_[image::kDaylightSaving]; }
uint8_t DevImage::SummerMonth() const { return image_[image::kSummerMonth]; }
uint8_t DevImage::WinterMonth() const { return image_[image::kWinterMonth]; }
uint8_t DevImage::AlarmLedMode() const { return image_[image::kAlarmLedMode]; }
uint16_t DevImage::OutputHoldRaw() const { return GetU16(&image_[image::kOutputHold]); }
double DevImage::OutputHoldSeconds() const { return OutputHoldRaw() / 7.6294; }
uint8_t DevImage::AutoContractValues() const { return image_[image::kAutoContractValues]; }
uint8_t DevImage::FlowUnit() const { return image_[image::kFlowUnit]; }
uint8_t DevImage::StdFlowUnit() const { return image_[image::kStdFlowUnit]; }
uint8_t DevImage::PressureCorrection() const { return image_[layout_.pressureCorrection]; }
uint8_t DevImage::AveragingTime() const { return image_[layout_.averagingTime]; }
uint8_t DevImage::WinterSummerMode() const { return image_[layout_.winterSummerMode]; }

uint8_t DevImage::TemperatureCorrection() const {
  // A layout offset of 0 means this layout has no such field, which is reported as 0xFF.
  return layout_.temperatureCorrection == 0 ? 0xFF : image_[layout_.temperatureCorrection];
}
uint8_t DevImage::ChannelCount() const { return image_[image::kChannelCount]; }
float DevImage::LiquidDensity() const { return FloatAt(image::kLiquidDensity); }
uint8_t DevImage::SteamOutputParameter() const { return image_[image::kSteamOutputParameter]; }

std::string DevImage::FlowUnitText() const {
  std::string unit = "м3";
  // Without a 'V' or 'P' channel the unit stays м3 whatever FlowUnit holds.
  if (AnyChannelHasMedium('V')) {
    if (FlowUnit() == 'L') unit = "л";
    if (FlowUnit() == 'M') unit = "м3";
  }
  // Checked after 'V', so with both media present and unit 'L' the propane text wins.
  if (AnyChannelHasMedium('P')) {
    if (FlowUnit() == 'L') unit = "л?";
    if (FlowUnit() == 'M') unit = "м3";
  }
  return unit;
}

std::string DevImage::StdFlowUnitText() const {
  std::string unit = "м3";
  switch (StdFlowUnit()) {
    case 'G':
      unit = "г";
      break;
    case 'K':
      unit = "кг";
      break;
    case 'L':
      unit = "л";
      break;
    case 'M':
      unit = "м3";
      break;
  }
  // Propane overrides only 'K' and 'L'; 'G' keeps г, and any unlisted code keeps м3.
  if (AnyChannelHasMedium('P')) {
    switch (StdFlowUnit()) {
      case 'K':
        unit = "т";
        break;
      case 'L':
        unit = "л?";
        break;
      case 'M':
        unit = "м3";
        break;
    }
  }
  return unit;
}

}  // namespace vorn
