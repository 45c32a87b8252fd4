#pragma once
// A sensor descriptor of a channel record: the sensor type code and the
// number of the sensor record it points to.
#include <cstdint>

namespace vorn {

struct SensorRef {
  uint8_t type = 0xFF;
  uint8_t record = 0xFF;

  friend bool operator==(const SensorRef&, const SensorRef&) = default;
};

}  // namespace vorn
