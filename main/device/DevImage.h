#pragma once
// What the gas settings object and its medium variants have in common: the
// 4096-byte settings image, the current channel and the conversion table
// store. Each concrete class picks its sensor index tables and the layout of
// the fields from offset 1367 on.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "main/device/ClockStamp.h"
#include "main/device/ConversionTableEntry.h"
#include "main/device/DeviceResult.h"
#include "main/device/ImageLayout.h"
#include "main/device/SensorIndexTable.h"
#include "main/device/SensorRef.h"
#include "main/device/TChannelRecord.h"
#include "main/device/TSensorRecord.h"

namespace vorn {

class DevImage {
 public:
  using Image = std::array<uint8_t, image::kSize>;
  static constexpr int kStoreEntries = 9;
  static constexpr uint8_t kNotConfigured = 0xFF;

  virtual ~DevImage() = default;

  // All 0xFF; region C zeroed with 'D' first; "Нет данных" as name and serial.
  void ClearImage();
  // The image exactly as read from the device; writable for the settings read.
  Image& ImageBytes() { return image_; }
  const Image& ImageBytes() const { return image_; }
  // Copies `bytes` into the image; false (image untouched) unless 4096 bytes.
  bool LoadImage(std::span<const uint8_t> bytes);

  // Channel 1..4. Outside that range the current channel stays as it was and
  // the result carries the message text of the concrete class.
  virtual DeviceResult SelectChannel(int n);
  int CurrentChannel() const { return channel_; }

  // Per-channel reads work on the current channel; before any channel was
  // selected they see an unconfigured channel.
  uint8_t Medium() const;
  SensorRef SensorDescriptor(int slot) const;
  TChannelRecord ChannelRecord() const;
  // The record the slot's descriptor points to, when the descriptor fits the
  // index table of the channel's medium; nullopt otherwise.
  std::optional<TSensorRecord> SensorRecord(int slot) const;
  // Medium of channel n (1..4) without changing the current channel;
  // 0xFF outside 1..4.
  uint8_t MediumOf(int n) const;
  TChannelRecord ChannelRecordOf(int n) const;
  bool AllChannelsUnused() const;
  bool AnyChannelHasMedium(uint8_t medium) const;

  // Sensor index table this object uses for `medium`; nullptr when none.
  virtual const SensorIndexTable* IndexTableFor(uint8_t medium) const = 0;
  // Image offset of the sensor record that `ref` in `slot` of channel n
  // must point to for `medium`; nullopt when the layout has no such sensor.
  std::optional<size_t> SensorRecordOffset(uint8_t medium, int slot, SensorRef ref, int n) const;
  // Address rule shared by every image: region by type, 'C' by number div 7.
  static std::optional<size_t> RecordAddress(uint8_t type, uint8_t number);

  // Texts, UTF-8. A stored length above the maximum reads as empty.
  std::string DeviceName() const;
  std::string SerialNumber() const;
  std::string SetupBy() const;
  std::string ProgramVersion() const;
  std::string Owner() const;
  std::string Object() const;
  std::string ProgramOwner() const;

  ClockStamp ProgrammedAt() const;
  ClockStamp StartOfOperation() const;
  // Start of operation moved on by the contract hour when that is 1..23
  // (as the settings report and the acquisition's start text show it).
  ClockStamp StartOfOperationShifted() const;
  uint8_t ContractHour() const;
  uint8_t CompressibilityMethod() const;
  float SubstituteCompressibility() const;
  uint8_t OutputChannel() const;  // 0..3; above 3 = no output
  float OutputCoefficient() const;
  uint8_t DaylightSaving() const;  // 'A' = allowed
  uint8_t SummerMonth() const;     // BCD
  uint8_t WinterMonth() const;     // BCD
  uint8_t AlarmLedMode() const;    // 'U' = all alarms except low flow
  uint16_t OutputHoldRaw() const;
  double OutputHoldSeconds() const;    // raw / 7.6294
  uint8_t AutoContractValues() const;  // 'A' = used
  uint8_t FlowUnit() const;            // offset 1361
  uint8_t StdFlowUnit() const;         // offset 1362
  // Units of the flow and standard-volume columns, from the two unit bytes
  // and the media of the channels (the same in every layout).
  std::string FlowUnitText() const;
  std::string StdFlowUnitText() const;
  uint8_t PressureCorrection() const;  // 'C' = used
  uint8_t AveragingTime() const;       // 24 or 240
  uint8_t WinterSummerMode() const;    // 'W' = set
  // Fields only the variant images define (read as bytes of any image).
  uint8_t TemperatureCorrection() const;  // 0xFF in the gas layout
  uint8_t ChannelCount() const;           // '4' = four, else two
  float LiquidDensity() const;            // kg/m3, shares 1263
  uint8_t SteamOutputParameter() const;   // 0 = mass flow, else heat flow

  const image::ShiftedFields& Layout() const { return layout_; }

  // Text field reader shared with the identity helpers.
  std::string TextAt(size_t offset, size_t max) const;
  uint8_t ByteAt(size_t offset) const;
  float FloatAt(size_t offset) const;

 protected:
  explicit DevImage(const image::ShiftedFields& layout);
  DevImage(const DevImage&) = default;
  DevImage& operator=(const DevImage&) = default;

  // First entry keyed by the slot's descriptor or the first free entry,
  // whichever comes first; nullptr when neither exists.
  ConversionTableEntry* ConversionTableImpl(int slot);
  const ConversionTableEntry* ConversionTableImpl(int slot) const;
  // "Номер канала %d не допускается"
  static std::string RangeErrorText(int n);

 private:
  image::ShiftedFields layout_;
  int channel_ = 0;
  std::array<ConversionTableEntry, kStoreEntries> store_{};
  Image image_{};
};

}  // namespace vorn
