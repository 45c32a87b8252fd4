#pragma once
// Settings image object of heat devices: channel 1 measures heat with
// orifices on the supply and return pipes (eight sensor slots), channel 2
// may register the outdoor air temperature.
#include <string>

#include "main/device/DevImage.h"

namespace vorn {

class TDevObjHeat : public DevImage {
 public:
  TDevObjHeat();

  // Failure text "Номер канала <n> не допускается".
  DeviceResult SelectChannel(int n) override;

  ConversionTableEntry* ConversionTable(int slot) { return ConversionTableImpl(slot); }
  const ConversionTableEntry* ConversionTable(int slot) const { return ConversionTableImpl(slot); }
  bool HasSecondDiffSensor() const;
  // Channel above 4: empty; 'A','B','D','P','V': "Qс, м3/ч"; 'Q','S':
  // "Qм, т/ч"; else empty.
  std::string OutputQuantityText(int channel) const;
  // Device terminals the sensor is wired to, or "Ошибка".
  static std::string ConnectionText(SensorRef descriptor);

  const SensorIndexTable* IndexTableFor(uint8_t medium) const override;
};

}  // namespace vorn
