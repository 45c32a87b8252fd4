/*
 * Heat variant on the variant field layout: the base selection result passes through. The
 * output-quantity text matches the gas one but also counts 'P' as volume at standard conditions.
 * ConnectionText maps a sensor descriptor's type code and record number to a terminal text. Index
 * tables exist only for media 'H' and 'T'.
 */
#include "main/device/TDevObjHeat.h"

#include <array>

namespace vorn {

TDevObjHeat::TDevObjHeat() : DevImage(image::kVariantFields) {}

DeviceResult TDevObjHeat::SelectChannel(int n) { return DevImage::SelectChannel(n); }

bool TDevObjHeat::HasSecondDiffSensor() const { return ChannelRecord().HasSecondDiffSensor(); }

std::string TDevObjHeat::OutputQuantityText(int channel) const {
  // A channel above 4 returns empty before any medium is read.
  if (channel > 4) return {};
  switch (MediumOf(channel)) {
    case 'A':
    case 'B':
    case 'D':
    case 'P':
    case 'V':
      return "Qс, м3/ч";
    case 'Q':
    case 'S':
      return "Qм, т/ч";
    default:
      return {};
  }
}

std::string TDevObjHeat::ConnectionText(SensorRef descriptor) {
  static const std::array<const char*, 16> kCurrent = {
      "XI1.4(J+), XI1.12(J-)", "XI1.3(J+), XI1.11(J-)", "XI1.2(J+), XI1.10(J-)",
      "XI1.1(J+), XI1.9(J-)",  "XI2.4(J+), XI2.12(J-)", "XI2.3(J+), XI2.11(J-)",
      "XI2.2(J+), XI2.10(J-)", "XI2.1(J+), XI2.9(J-)",  "XI3.4(J+), XI3.12(J-)",
      "XI3.3(J+), XI3.11(J-)", "XI3.2(J+), XI3.10(J-)", "XI3.1(J+), XI3.9(J-)",
      "XI4.4(J+), XI4.12(J-)", "XI4.3(J+), XI4.11(J-)", "XI4.2(J+), XI4.10(J-)",
      "XI4.1(J+), XI4.9(J-)"};
  static const std::array<const char*, 8> kFrequency = {
      "XF1.5(F+), XF1.12(F-)", "XF1.6(F+), XF1.13(F-)", "XF1.7(F+), XF1.14(F-)",
      "XF1.8(F+), XF1.15(F-)", "XF2.5(F+), XF2.12(F-)", "XF2.6(F+), XF2.13(F-)",
      "XF2.7(F+), XF2.14(F-)", "XF2.8(F+), XF2.15(F-)"};
  const uint8_t r = descriptor.record;
  switch (descriptor.type) {
    case '1':
    case '2':
    case '3':
    case '4':
      // Resistance types accept only records 0 and 4, so ('1', 2) gives "Ошибка".
      if (r == 0) return "XI1.6(7), XI1.13(14)";
      if (r == 4) return "XI2.6(7), XI2.13(14)";
      return "Ошибка";
    case 'I':
    case 'J':
      // The record indexes a 16-entry table: ('J', 7) gives the eighth entry, and record 16 falls
      // outside it.
      return r < kCurrent.size() ? kCurrent[r] : "Ошибка";
    case 'F':
    case 'P':
      // 'F' and 'P' share one eight-entry table, so any record from 8 up gives "Ошибка".
      return r < kFrequency.size() ? kFrequency[r] : "Ошибка";
    default:
      return "Ошибка";
  }
}

const SensorIndexTable* TDevObjHeat::IndexTableFor(uint8_t medium) const {
  if (medium == 'H') return &SensorIndexTable::H1();
  if (medium == 'T') return &SensorIndexTable::H2();
  // Every medium other than 'H' and 'T' gives nullptr.
  return nullptr;
}

}  // namespace vorn
