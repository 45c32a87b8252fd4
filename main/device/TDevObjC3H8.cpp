/*
 * Propane variant on the variant field layout: the base selection result passes through without a
 * prefix, the output text is always mass flow, and every medium maps to the G2 table.
 */
#include "main/device/TDevObjC3H8.h"

namespace vorn {

TDevObjC3H8::TDevObjC3H8() : DevImage(image::kVariantFields) {}

DeviceResult TDevObjC3H8::SelectChannel(int n) { return DevImage::SelectChannel(n); }

std::string TDevObjC3H8::OutputQuantityText(int) const { return "Qм, т/ч"; }

const SensorIndexTable* TDevObjC3H8::IndexTableFor(uint8_t) const {
  return &SensorIndexTable::G2();
}

}  // namespace vorn
