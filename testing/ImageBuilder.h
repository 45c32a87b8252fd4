#pragma once
// Builds realistic 4096-byte settings images by field name, for tests and the
// device simulator. Texts are given in UTF-8 and stored in code page 866.
// The device kind fixes the layout of the fields from 1367 on and the sensor
// index tables used to place sensors.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "main/device/DevImage.h"
#include "main/device/SensorRef.h"

namespace vorn {

// Contents of one 32-byte sensor record.
struct SensorSetup {
  uint8_t type = 'I';
  float range = 0;    // 'F': upper frequency; 'P': shortest period
  uint8_t byte6 = 0;  // 'F': integration time; pressure: 'I' = gauge
  float contractValue = 0;
  uint8_t conversionKind = 'L';
  std::array<float, 5> coefficients{};
  // Table kind: written to byte 14 (inside c0) after the coefficients.
  int pointCount = -1;
};

class ImageBuilder {
 public:
  enum class Start { Cleared, Erased, Zeroed };

  // kind: '-' gas, 'H' heat, 'L' liquid, 'G' steam, 'P' propane.
  explicit ImageBuilder(char kind = '-', Start start = Start::Cleared);
  ~ImageBuilder();
  ImageBuilder(ImageBuilder&&) noexcept;
  ImageBuilder& operator=(ImageBuilder&&) noexcept;

  const DevImage::Image& Bytes() const { return image_; }
  DevImage::Image Build() const { return image_; }
  char Kind() const { return kind_; }

  // Identity.
  ImageBuilder& DeviceName(std::string_view utf8);
  ImageBuilder& Serial(std::string_view utf8);
  ImageBuilder& SetupBy(std::string_view utf8);
  ImageBuilder& ProgramVersion(std::string_view utf8);
  ImageBuilder& Owner(std::string_view utf8);
  ImageBuilder& Object(std::string_view utf8);
  ImageBuilder& ProgramOwner(std::string_view utf8);  // 1368 gas, 1369 others
  ImageBuilder& ProgrammedAt(int hour, int day, int month, int year);
  ImageBuilder& StartOfOperation(int hour, int day, int month, int year);

  // General settings.
  ImageBuilder& ContractHour(int hour);
  ImageBuilder& Compressibility(uint8_t method, float substitute);
  ImageBuilder& Output(int channelIndex, float coefficient, uint16_t holdRaw = 0);
  ImageBuilder& DaylightSaving(bool allowed, int summerMonth = 3, int winterMonth = 10);
  ImageBuilder& AlarmLedMode(uint8_t mode);
  ImageBuilder& AutoContractValues(bool used);
  ImageBuilder& FlowUnit(uint8_t unit);
  ImageBuilder& StdFlowUnit(uint8_t unit);
  ImageBuilder& PressureCorrection(bool used);
  ImageBuilder& TemperatureCorrection(bool used);  // variant layouts only
  ImageBuilder& AveragingTime(uint8_t value);      // 24 or 240
  ImageBuilder& WinterSummerMode(bool set);
  ImageBuilder& ChannelCount(uint8_t code);  // '4' or '2'
  ImageBuilder& LiquidDensity(float kgPerM3);
  ImageBuilder& SteamOutputParameter(uint8_t value);

  // Channels 1..4 (others are ignored).
  ImageBuilder& Medium(int channel, uint8_t code);
  ImageBuilder& Descriptor(int channel, int slot, SensorRef ref);
  ImageBuilder& ChannelByte(int channel, int offset, uint8_t value);
  ImageBuilder& ChannelFloat(int channel, int offset, float value);
  ImageBuilder& Cutoff(int channel, bool penalty, float penaltyValue);
  ImageBuilder& Orifice(int channel, float flowCoefficient, float areaTerm, float betaPow4,
                        float plateExpansion, float pipeExpansion);
  ImageBuilder& DiffPressureLimits(int channel, float zeroDrift, float lowerSetPoint,
                                   float minDiffPressure);
  ImageBuilder& LowerSetPoint(int channel, float value);

  // Writes the record of `setup` at the address of (setup.type, number) and
  // the descriptor (setup.type, number) into the slot.
  ImageBuilder& SensorAt(int channel, int slot, uint8_t number, const SensorSetup& setup);
  // As SensorAt, with the record number the kind's index table expects for
  // the channel's medium (set Medium first). Returns false, writing nothing,
  // when the layout has no such sensor.
  bool Sensor(int channel, int slot, const SensorSetup& setup);
  // Writes only the sensor record at the address of (type, number).
  ImageBuilder& SensorRecord(uint8_t number, const SensorSetup& setup);
  // Marks a slot as having no sensor: descriptor ('D', 0).
  ImageBuilder& NoSensor(int channel, int slot);

  // Escape hatches for odd images in tests.
  ImageBuilder& Byte(size_t offset, uint8_t value);
  ImageBuilder& Float(size_t offset, float value);
  ImageBuilder& Raw(size_t offset, std::span<const uint8_t> bytes);
  ImageBuilder& Text(size_t offset, size_t max, std::string_view utf8);

  // Ready-made devices for simulators and tests.
  static ImageBuilder GasOrifice(std::string_view serial);    // 'D' on channel 1
  static ImageBuilder GasFlowmeter(std::string_view serial);  // 'V' on 1 and 2, 'B' on 3
  static ImageBuilder AirOrifice(std::string_view serial);    // 'A' on channel 1
  static ImageBuilder Steam(std::string_view serial);         // 'S' on 1, 'Q' on 2
  static ImageBuilder Liquid(std::string_view serial);        // 'L' on 1 and 2
  static ImageBuilder Heat(std::string_view serial);          // 'H' on 1, 'T' on 2
  static ImageBuilder Propane(std::string_view serial);       // 'P' on 1 and 2

 private:
  size_t ChannelBase(int channel) const;
  const image::ShiftedFields& Layout() const;

  char kind_;
  std::unique_ptr<DevImage> tables_;  // the settings object of the kind
  DevImage::Image image_{};
};

}  // namespace vorn
