#pragma once
// Settings image object of liquefied-propane devices.
#include <string>

#include "main/device/DevImage.h"

namespace vorn {

class TDevObjC3H8 : public DevImage {
 public:
  TDevObjC3H8();

  // Failure text "Номер канала <n> не допускается".
  DeviceResult SelectChannel(int n) override;

  // Always "Qм, т/ч".
  std::string OutputQuantityText(int channel = 0) const;

  const SensorIndexTable* IndexTableFor(uint8_t medium) const override;
};

}  // namespace vorn
