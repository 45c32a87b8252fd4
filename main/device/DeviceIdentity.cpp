/*
 * Reads identity texts directly from a settings image span. Each length-prefixed field is
 * converted from code page 866 to UTF-8, and the device kind decides whether the program owner
 * offset comes from the gas layout or the variant layout. The serial helpers collect the leading
 * digits, write them back as the serial text, and strip leading zeros to give a device its one
 * name. StartText picks either the plain start stamp or the one shifted by the contract hour.
 */
#include "main/device/DeviceIdentity.h"

#include <algorithm>

#include "common/Bytes.h"
#include "common/CodePage.h"
#include "main/device/DevImage.h"
#include "main/device/DeviceKind.h"
#include "main/device/ImageLayout.h"

namespace vorn {

namespace {

// The whole code page, as the settings description reads the same bytes:
// a '№' or 'Ё' of the device stays what it is (its letter table alone would
// turn them into 'ь' and 'р').
std::string ConvertedText(std::span<const uint8_t> image, size_t offset, size_t max) {
  // The span must hold the length byte plus max characters; a shorter span, such as a 10-byte one
  // asked for the object at 1294, gives empty.
  if (image.size() < offset + 1 + max) return {};
  const size_t length = image[offset];
  if (length > max) return {};
  return Cp866ToUtf8(
      std::string_view(reinterpret_cast<const char*>(image.data() + offset + 1), length));
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

DeviceIdentity DeviceIdentity::FromImage(std::span<const uint8_t> image, DeviceKind kind) {
  // Only the gas kind reads the gas layout; every other kind reads the variant one.
  const auto& layout = kind == DeviceKind::Gas ? image::kGasFields : image::kVariantFields;
  DeviceIdentity id;
  id.name = ConvertedText(image, image::kDeviceName, image::kDeviceNameMax);
  id.setupBy = ConvertedText(image, image::kSetupBy, image::kTextMax);
  id.owner = ConvertedText(image, image::kOwner, image::kTextMax);
  id.object = ConvertedText(image, image::kObject, image::kTextMax);
  id.programOwner = ConvertedText(image, layout.programOwner, image::kTextMax);
  return id;
}

std::string DeviceIdentity::SerialDigits(std::span<const uint8_t> image) {
  std::string digits;
  if (image.size() < image::kSerial + 1 + image::kSerialMax) return digits;
  // Index 1 skips the length byte; at most 10 characters are read, and the first non-digit ends
  // the scan.
  for (size_t i = 1; i <= image::kSerialMax; ++i) {
    const uint8_t c = image[image::kSerial + i];
    if (!IsDigit(c)) break;
    digits.push_back(static_cast<char>(c));
  }
  return digits;
}

void DeviceIdentity::StoreSerial(std::span<uint8_t> image, std::string_view digits) {
  if (image.size() < image::kSerial + 1 + image::kSerialMax) return;
  PutPString(&image[image::kSerial], image::kSerialMax, digits.substr(0, image::kSerialMax));
}

std::string DeviceIdentity::NormalizeSerial(std::span<uint8_t> image) {
  // The digits are collected before the store overwrites the field.
  const std::string digits = SerialDigits(image);
  StoreSerial(image, digits);
  return digits;
}

std::string DeviceIdentity::CanonicalSerial(std::string_view digits) {
  const size_t first = digits.find_first_not_of('0');
  // All zeros give "0", and an empty input stays empty.
  if (first == std::string_view::npos) return digits.empty() ? std::string() : std::string("0");
  return std::string(digits.substr(first));
}

bool DeviceIdentity::IsValidSerial(std::string_view serial) {
  return !serial.empty() && serial.size() <= 10 &&
         std::all_of(serial.begin(), serial.end(), [](char c) { return IsDigit(c); });
}

std::string DeviceIdentity::StartText(const DevImage& obj, DeviceKind kind) {
  // Only heat devices take the unshifted stamp.
  const ClockStamp stamp =
      kind == DeviceKind::Heat ? obj.StartOfOperation() : obj.StartOfOperationShifted();
  return stamp.Text();
}

}  // namespace vorn
