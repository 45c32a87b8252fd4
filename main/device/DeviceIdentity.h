#pragma once
// Identity texts and the serial of a settings image, as the settings read
// takes them into the acquisition object.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "main/device/DeviceKind.h"

namespace vorn {

class DevImage;

struct DeviceIdentity {
  // UTF-8, converted from the device's code page (866).
  std::string name;          // offset 1, max 10
  std::string setupBy;       // 23, max 20
  std::string owner;         // 1273, max 20
  std::string object;        // 1294, max 20
  std::string programOwner;  // 1368 (gas) or 1369 (other kinds), max 20

  // `kind` is the device kind letter ('-' reads the gas layout).
  static DeviceIdentity FromImage(std::span<const uint8_t> image, DeviceKind kind);

  // Serial field characters 1..10 (image offset 13 on) up to the first one
  // that is not a decimal digit; the length byte is not consulted.
  static std::string SerialDigits(std::span<const uint8_t> image);
  // Stores digits (cut to 10) as the serial text of the image.
  static void StoreSerial(std::span<uint8_t> image, std::string_view digits);
  // Collected digits written back into the image; returns them.
  static std::string NormalizeSerial(std::span<uint8_t> image);
  // The one name of a device: digits without leading zeros ("0" for zeros).
  static std::string CanonicalSerial(std::string_view digits);
  // 1 to 10 decimal digits.
  static bool IsValidSerial(std::string_view serial);

  // Start of operation as the settings report prints it (20 characters at
  // most): shifted by the contract hour except on heat devices.
  static std::string StartText(const DevImage& obj, DeviceKind kind);
};

}  // namespace vorn
