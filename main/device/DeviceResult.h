#pragma once
// Outcome of a settings-object operation: a closed code and the exact user
// text for the message window.
#include <string>

namespace vorn {

enum class DeviceError {
  None,
  ChannelOutOfRange,  // SelectChannel outside 1..4
};

struct DeviceResult {
  DeviceError code = DeviceError::None;
  std::string text;

  bool Ok() const { return code == DeviceError::None; }
};

}  // namespace vorn
