/*
 * Keeps a 4096-byte image together with the settings object of the chosen kind. That object
 * supplies the starting image, the per-kind field layout and the sensor index tables. Each setter
 * writes at a fixed image offset or at a channel base plus an offset, silently skips any write
 * that would fall outside the image or the 64-byte channel, and returns the builder for chaining.
 * Texts are converted to code page 866 and stored as a length byte followed by the characters.
 * Sensor is the only setter that reports failure, because it must get the record number from the
 * index table.
 */
#include "testing/ImageBuilder.h"

#include <algorithm>

#include "common/Bytes.h"
#include "common/CodePage.h"
#include "main/device/DeviceKind.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"

namespace vorn {

// An unknown kind letter falls back to gas, so ImageBuilder('x') builds a gas image and Kind()
// returns '-'.
ImageBuilder::ImageBuilder(char kind, Start start)
    : kind_(KindLetter(DeviceKindOfLetter(kind).value_or(DeviceKind::Gas))),
      tables_(NewSettingsObject(DeviceKind{kind_})) {
  switch (start) {
    case Start::Cleared:
      image_ = tables_->ImageBytes();  // a new object holds the cleared image
      break;
    case Start::Erased:
      image_.fill(0xFF);
      break;
    case Start::Zeroed:
      image_.fill(0);
      break;
  }
}

ImageBuilder::~ImageBuilder() = default;
ImageBuilder::ImageBuilder(ImageBuilder&&) noexcept = default;
ImageBuilder& ImageBuilder::operator=(ImageBuilder&&) noexcept = default;

const image::ShiftedFields& ImageBuilder::Layout() const { return tables_->Layout(); }

// Channels are 1-based; with kChannels 73 and kChannelSize 64, channel 2 starts at 137. Callers
// check the range first.
size_t ImageBuilder::ChannelBase(int channel) const {
  return image::kChannels + image::kChannelSize * (channel - 1);
}

ImageBuilder& ImageBuilder::Text(size_t offset, size_t max, std::string_view utf8) {
  // The field needs room for the length byte plus max characters; if it does not fit, nothing is
  // written.
  if (offset + 1 + max > image_.size()) return *this;
  // 866 has one byte a letter, so the cut counts letters.
  std::string raw = Utf8ToCp866(utf8);
  // A 12-letter name going into a 10-byte field keeps its first 10 letters.
  if (raw.size() > max) raw.resize(max);
  PutPString(&image_[offset], max, raw);
  return *this;
}

ImageBuilder& ImageBuilder::Byte(size_t offset, uint8_t value) {
  if (offset < image_.size()) image_[offset] = value;
  return *this;
}

ImageBuilder& ImageBuilder::Float(size_t offset, float value) {
  if (offset + 4 <= image_.size()) PutF32(&image_[offset], value);
  return *this;
}

ImageBuilder& ImageBuilder::Raw(size_t offset, std::span<const uint8_t> bytes) {
  // Compares the size with the room left after offset instead of adding the two, so a large offset
  // cannot wrap the sum.
  if (offset <= image_.size() && bytes.size() <= image_.size() - offset) {
    std::copy(bytes.begin(), bytes.end(), image_.begin() + offset);
  }
  return *this;
}

ImageBuilder& ImageBuilder::DeviceName(std::string_view utf8) {
  return Text(image::kDeviceName, image::kDeviceNameMax, utf8);
}
ImageBuilder& ImageBuilder::Serial(std::string_view utf8) {
  return Text(image::kSerial, image::kSerialMax, utf8);
}
ImageBuilder& ImageBuilder::SetupBy(std::string_view utf8) {
  return Text(image::kSetupBy, image::kTextMax, utf8);
}
ImageBuilder& ImageBuilder::ProgramVersion(std::string_view utf8) {
  return Text(image::kProgramVersion, image::kTextMax, utf8);
}
ImageBuilder& ImageBuilder::Owner(std::string_view utf8) {
  return Text(image::kOwner, image::kTextMax, utf8);
}
ImageBuilder& ImageBuilder::Object(std::string_view utf8) {
  return Text(image::kObject, image::kTextMax, utf8);
}
ImageBuilder& ImageBuilder::ProgramOwner(std::string_view utf8) {
  return Text(Layout().programOwner, image::kTextMax, utf8);
}

ImageBuilder& ImageBuilder::ProgrammedAt(int hour, int day, int month, int year) {
  // The ClockStamp decides the stored bytes; Raw drops them if they do not fit.
  const auto bytes = ClockStamp::FromValues(hour, day, month, year).Bytes();
  return Raw(image::kProgrammedAt, bytes);
}

ImageBuilder& ImageBuilder::StartOfOperation(int hour, int day, int month, int year) {
  const auto bytes = ClockStamp::FromValues(hour, day, month, year).Bytes();
  return Raw(image::kStartOfOperation, bytes);
}

ImageBuilder& ImageBuilder::ContractHour(int hour) {
  return Byte(image::kContractHour, static_cast<uint8_t>(hour));
}

ImageBuilder& ImageBuilder::Compressibility(uint8_t method, float substitute) {
  Byte(image::kCompressibilityMethod, method);
  return Float(image::kSubstituteCompressibility, substitute);
}

ImageBuilder& ImageBuilder::Output(int channelIndex, float coefficient, uint16_t holdRaw) {
  Byte(image::kOutputChannel, static_cast<uint8_t>(channelIndex));
  Float(image::kOutputCoefficient, coefficient);
  PutU16(&image_[image::kOutputHold], holdRaw);
  return *this;
}

// Months are stored in BCD, so October is written as 0x10 and March as 0x03.
ImageBuilder& ImageBuilder::DaylightSaving(bool allowed, int summerMonth, int winterMonth) {
  Byte(image::kDaylightSaving, allowed ? 'A' : 'N');
  Byte(image::kSummerMonth, ToBcd(summerMonth));
  return Byte(image::kWinterMonth, ToBcd(winterMonth));
}

ImageBuilder& ImageBuilder::AlarmLedMode(uint8_t mode) { return Byte(image::kAlarmLedMode, mode); }
ImageBuilder& ImageBuilder::AutoContractValues(bool used) {
  return Byte(image::kAutoContractValues, used ? 'A' : 'N');
}
ImageBuilder& ImageBuilder::FlowUnit(uint8_t unit) { return Byte(image::kFlowUnit, unit); }
ImageBuilder& ImageBuilder::StdFlowUnit(uint8_t unit) { return Byte(image::kStdFlowUnit, unit); }
ImageBuilder& ImageBuilder::PressureCorrection(bool used) {
  // Looked up in the kind's layout rather than at a fixed offset.
  return Byte(Layout().pressureCorrection, used ? 'C' : 'N');
}
ImageBuilder& ImageBuilder::TemperatureCorrection(bool used) {
  // Layouts without this field report offset 0; the call then writes nothing, instead of
  // overwriting byte 0.
  if (Layout().temperatureCorrection == 0) return *this;
  return Byte(Layout().temperatureCorrection, used ? 'C' : 'N');
}
ImageBuilder& ImageBuilder::AveragingTime(uint8_t value) {
  return Byte(Layout().averagingTime, value);
}
ImageBuilder& ImageBuilder::WinterSummerMode(bool set) {
  return Byte(Layout().winterSummerMode, set ? 'W' : 'N');
}
ImageBuilder& ImageBuilder::ChannelCount(uint8_t code) { return Byte(image::kChannelCount, code); }
ImageBuilder& ImageBuilder::LiquidDensity(float kgPerM3) {
  return Float(image::kLiquidDensity, kgPerM3);
}
ImageBuilder& ImageBuilder::SteamOutputParameter(uint8_t value) {
  return Byte(image::kSteamOutputParameter, value);
}

ImageBuilder& ImageBuilder::Medium(int channel, uint8_t code) {
  return ChannelByte(channel, image::channel::kMedium, code);
}

ImageBuilder& ImageBuilder::ChannelByte(int channel, int offset, uint8_t value) {
  // Offsets are relative to the channel and must stay inside its 64 bytes, so an offset of 64 or
  // channel 5 is ignored.
  if (channel < 1 || channel > 4 || offset < 0 || offset >= 64) return *this;
  return Byte(ChannelBase(channel) + offset, value);
}

ImageBuilder& ImageBuilder::ChannelFloat(int channel, int offset, float value) {
  // A float needs four bytes, so the last accepted offset is 60.
  if (channel < 1 || channel > 4 || offset < 0 || offset + 4 > 64) return *this;
  return Float(ChannelBase(channel) + offset, value);
}

ImageBuilder& ImageBuilder::Descriptor(int channel, int slot, SensorRef ref) {
  // There are eight two-byte slots starting at channel offset 1: slot 0 uses 1 and 2, and slot 7
  // uses 15 and 16.
  if (slot < 0 || slot > 7) return *this;
  ChannelByte(channel, 1 + 2 * slot, ref.type);
  return ChannelByte(channel, 2 + 2 * slot, ref.record);
}

ImageBuilder& ImageBuilder::NoSensor(int channel, int slot) {
  return Descriptor(channel, slot, SensorRef{'D', 0});
}

ImageBuilder& ImageBuilder::Cutoff(int channel, bool penalty, float penaltyValue) {
  ChannelByte(channel, image::channel::kCutoffMode, penalty ? 'S' : 'N');
  return ChannelFloat(channel, image::channel::kPenalty, penaltyValue);
}

ImageBuilder& ImageBuilder::Orifice(int channel, float flowCoefficient, float areaTerm,
                                    float betaPow4, float plateExpansion, float pipeExpansion) {
  namespace c = image::channel;
  ChannelFloat(channel, c::kFlowCoefficient, flowCoefficient);
  ChannelFloat(channel, c::kOrificeAreaTerm, areaTerm);
  ChannelFloat(channel, c::kBetaPow4, betaPow4);
  ChannelFloat(channel, c::kPlateExpansion, plateExpansion);
  return ChannelFloat(channel, c::kPipeExpansion, pipeExpansion);
}

ImageBuilder& ImageBuilder::DiffPressureLimits(int channel, float zeroDrift, float lowerSetPoint,
                                               float minDiffPressure) {
  namespace c = image::channel;
  ChannelFloat(channel, c::kZeroDrift, zeroDrift);
  ChannelFloat(channel, c::kLowerSetPoint, lowerSetPoint);
  return ChannelFloat(channel, c::kMinDiffPressure, minDiffPressure);
}

ImageBuilder& ImageBuilder::LowerSetPoint(int channel, float value) {
  return ChannelFloat(channel, image::channel::kLowerSetPoint, value);
}

ImageBuilder& ImageBuilder::SensorRecord(uint8_t number, const SensorSetup& setup) {
  // The record address depends on both the type and the number; a pair without an address writes
  // nothing.
  const auto offset = DevImage::RecordAddress(setup.type, number);
  if (!offset) return *this;
  uint8_t* r = &image_[*offset];
  // The whole record is cleared first, so fields not in setup read 0, while the bytes around it
  // stay as they were.
  std::fill_n(r, image::kSensorRecordSize, 0);
  r[image::sensor::kType] = setup.type;
  PutF32(r + image::sensor::kRange, setup.range);
  r[image::sensor::kByte6] = setup.byte6;
  PutF32(r + image::sensor::kContractValue, setup.contractValue);
  r[image::sensor::kConversionKind] = setup.conversionKind;
  for (int i = 0; i < 5; ++i)
    PutF32(r + image::sensor::kCoefficients + 4 * i, setup.coefficients[i]);
  // Written last, so it overwrites the byte that the coefficient floats have already filled.
  if (setup.pointCount >= 0) r[image::sensor::kPointCount] = static_cast<uint8_t>(setup.pointCount);
  return *this;
}

ImageBuilder& ImageBuilder::SensorAt(int channel, int slot, uint8_t number,
                                     const SensorSetup& setup) {
  Descriptor(channel, slot, SensorRef{setup.type, number});
  return SensorRecord(number, setup);
}

bool ImageBuilder::Sensor(int channel, int slot, const SensorSetup& setup) {
  if (channel < 1 || channel > 4) return false;
  // The channel's first byte selects the index table; a medium without a table makes the call
  // fail.
  const uint8_t medium = image_[ChannelBase(channel)];
  const SensorIndexTable* table = tables_->IndexTableFor(medium);
  if (table == nullptr) return false;
  // Asks for the record number the table expects for this slot, type and channel; kNone means the
  // layout has no such sensor, e.g. slot 5 on a gas orifice channel.
  const uint8_t number = table->Expected(slot, setup.type, channel);
  // Both checks run before any write, so a false return leaves the image untouched.
  if (number == SensorIndexTable::kNone || !DevImage::RecordAddress(setup.type, number)) {
    return false;
  }
  SensorAt(channel, slot, number, setup);
  return true;
}

}  // namespace vorn
