#pragma once
// The network monitor's small view of a device's 4096-byte settings image:
// the texts and medium letters the device list keeps.
#include <array>
#include <cstdint>
#include <string>

namespace vorn::netmon {

class SettingsImageView {
 public:
  static constexpr int kImageSize = 4096;
  SettingsImageView();

  std::array<uint8_t, kImageSize> Image{};
  // 1..4; another number is refused with the text "Номер канала %d не допускается".
  bool SetChannel(int channel, std::string* error = nullptr);
  int Channel() const { return channel_; }

  std::string TypeName() const { return Text(1, 10); }
  std::string Number() const { return Text(12, 10); }
  std::string Text44() const { return Text(44, 20); }
  std::string Owner() const { return Text(1273, 20); }
  std::string Object() const { return Text(1294, 20); }
  uint8_t Medium() const { return Image[9 + 64 * channel_]; }

 private:
  // A length byte above the maximum gives "", else the characters from
  // code page 866, as UTF-8.
  std::string Text(int offset, int maxLength) const;
  int channel_ = 1;
};

}  // namespace vorn::netmon
