/*
 * Liquid variant on the variant field layout: the base selection result passes through, and every
 * medium maps to the L1 index table.
 */
#include "main/device/TDevObjFluid.h"

namespace vorn {

TDevObjFluid::TDevObjFluid() : DevImage(image::kVariantFields) {}

DeviceResult TDevObjFluid::SelectChannel(int n) { return DevImage::SelectChannel(n); }

std::string TDevObjFluid::OutputQuantityText(int channel) const {
  // Only channels up to 4 with medium 'L' get a text, chosen by the flow unit byte. For example,
  // 'L' gives litres per hour and an unknown unit gives empty.
  if (channel > 4 || MediumOf(channel) != 'L') return {};
  switch (FlowUnit()) {
    case 'K':
      return "Qр, кГ/ч";
    case 'L':
      return "Qр, л/ч";
    case 'M':
      return "Qр, м3/ч";
    default:
      return {};
  }
}

const SensorIndexTable* TDevObjFluid::IndexTableFor(uint8_t) const {
  return &SensorIndexTable::L1();
}

}  // namespace vorn
