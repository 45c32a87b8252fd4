#pragma once
// Settings image object of liquid devices (three sensor slots per channel:
// flowmeter, pressure, temperature).
#include <string>

#include "main/device/DevImage.h"

namespace vorn {

class TDevObjFluid : public DevImage {
 public:
  TDevObjFluid();

  // Failure text "Номер канала <n> не допускается".
  DeviceResult SelectChannel(int n) override;

  ConversionTableEntry* ConversionTable(int slot) { return ConversionTableImpl(slot); }
  const ConversionTableEntry* ConversionTable(int slot) const { return ConversionTableImpl(slot); }
  // Channel above 4 or medium not 'L': empty; else by offset 1361:
  // 'K' "Qр, кГ/ч", 'L' "Qр, л/ч", 'M' "Qр, м3/ч".
  std::string OutputQuantityText(int channel) const;

  const SensorIndexTable* IndexTableFor(uint8_t medium) const override;
};

}  // namespace vorn
