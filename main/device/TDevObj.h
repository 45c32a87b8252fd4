#pragma once
// Settings image object of gas and air devices; the one the rest of the
// program consults for the channel media of the connected device. Also
// carries the device clock and the channel totals of the last read.
#include <array>
#include <cstdint>
#include <string>

#include "common/DateTime.h"
#include "common/UserDialogs.h"
#include "main/device/DevImage.h"

namespace vorn {

class TDevObj : public DevImage {
 public:
  TDevObj();

  // Failure text "Ошибка 10: Номер канала <n> не допускается".
  DeviceResult SelectChannel(int n) override;
  // Same, showing the failure text in the error window.
  DeviceResult SelectChannel(int n, UserDialogs& dialogs);

  ConversionTableEntry* ConversionTable(int slot) { return ConversionTableImpl(slot); }
  const ConversionTableEntry* ConversionTable(int slot) const { return ConversionTableImpl(slot); }
  bool HasSecondDiffSensor() const;

  // "[Ом]", "[мА]", "[Гц]", "[ c]" or empty.
  static std::string SignalUnitText(uint8_t type);
  // "Qс, м3/ч" for 'A','B','D','V'; "Qм, т/ч" for 'Q','S'; else empty.
  std::string OutputQuantityText(int channel) const;

  const SensorIndexTable* IndexTableFor(uint8_t medium) const override;

  // Set by the device clock read: date without time of day, and the hour.
  TDateTime DeviceDate = 0;
  int32_t DeviceHour = 0;
  // Channel totals at standard conditions, the four bytes as the device sent them.
  std::array<std::array<uint8_t, 4>, 4> VcTotal{};

  float VcTotalValue(int channel) const;  // 1..4; 0 outside
  void SetVcTotal(int channel, const uint8_t* fourBytes);
};

}  // namespace vorn
