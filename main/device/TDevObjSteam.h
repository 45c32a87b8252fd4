#pragma once
// Settings image object of steam devices: the gas tables plus a cold-water
// thermometer in slot 5.
#include "main/device/DevImage.h"

namespace vorn {

class TDevObjSteam : public DevImage {
 public:
  TDevObjSteam();

  // Failure text "Номер канала <n> не допускается".
  DeviceResult SelectChannel(int n) override;

  bool HasSecondDiffSensor() const;

  const SensorIndexTable* IndexTableFor(uint8_t medium) const override;
};

}  // namespace vorn
