/*
 * Steam variant on the variant field layout: the base selection result passes through. Index
 * tables follow the gas grouping but use steam tables for the first two groups, keep G3 and G4 for
 * 'H' and 'W', and add medium '2'.
 */
#include "main/device/TDevObjSteam.h"

namespace vorn {

TDevObjSteam::TDevObjSteam() : DevImage(image::kVariantFields) {}

DeviceResult TDevObjSteam::SelectChannel(int n) { return DevImage::SelectChannel(n); }

bool TDevObjSteam::HasSecondDiffSensor() const { return ChannelRecord().HasSecondDiffSensor(); }

const SensorIndexTable* TDevObjSteam::IndexTableFor(uint8_t medium) const {
  switch (medium) {
    case 'A':
    case 'D':
    case 'S':
      return &SensorIndexTable::SteamG1();
    case 'B':
    case 'Q':
    case 'V':
      return &SensorIndexTable::SteamG2();
    case 'H':
      return &SensorIndexTable::G3();
    case 'W':
      return &SensorIndexTable::G4();
    // '2' is the only digit medium. 'P' gets nullptr here, though the gas object maps it to G2.
    case '2':
      return &SensorIndexTable::Steam2();
    default:
      return nullptr;
  }
}

}  // namespace vorn
