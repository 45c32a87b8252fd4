#pragma once
// The 4096-byte settings image a scenario's device keeps in flash: identity,
// channel media with their sensors, start of operation, contract hour.
#include "main/device/DevImage.h"
#include "sim/Scenario.h"

namespace vorn::sim {

DevImage::Image BuildScenarioImage(const Scenario& scenario);

}  // namespace vorn::sim
