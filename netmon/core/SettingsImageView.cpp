/*
 * Holds a device's settings image as raw bytes and reads its length-prefixed code page 866 texts
 * and a per-channel medium byte from fixed offsets.
 */
#include "netmon/core/SettingsImageView.h"

#include <cstring>

#include "common/CodePage.h"

namespace vorn::netmon {

SettingsImageView::SettingsImageView() {
  Image.fill(0xFF);
  // The rest of the image stays 0xFF; bytes 1161..1256 are zero except the first, which becomes
  // 'D'.
  std::memset(Image.data() + 1161, 0, 96);
  Image[1161] = 'D';
  // "Нет данных" in code page 866
  static const uint8_t kNoData[] = {0x8D, 0xA5, 0xE2, 0x20, 0xA4, 0xA0, 0xAD, 0xAD, 0xEB, 0xE5};
  // The length byte is 10, within TypeName's and Number's maximum of 10, so both read back this
  // text.
  for (int offset : {1, 12}) {
    Image[offset] = sizeof kNoData;
    std::memcpy(Image.data() + offset + 1, kNoData, sizeof kNoData);
  }
}

bool SettingsImageView::SetChannel(int channel, std::string* error) {
  // The channel picks the byte Medium() reads, at 9 + 64 * channel: 73 for channel 1, up to 265
  // for channel 4.
  if (channel < 1 || channel > 4) {
    if (error) *error = "Номер канала " + std::to_string(channel) + " не допускается";
    return false;
  }
  channel_ = channel;
  return true;
}

std::string SettingsImageView::Text(int offset, int maxLength) const {
  const int n = Image[offset];
  // A field still holding the 0xFF fill has length 255, which exceeds every maximum used here, so
  // it reads as "" rather than 255 stray bytes.
  if (n > maxLength) return "";
  return Cp866ToUtf8(std::string_view(reinterpret_cast<const char*>(Image.data() + offset + 1),
                                      static_cast<size_t>(n)));
}

}  // namespace vorn::netmon
