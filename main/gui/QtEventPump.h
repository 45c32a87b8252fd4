#pragma once
// Lets pending window events run between the steps of a long transfer, so
// the stop button and the closing of the transfer window reach it.
#include "common/EventPump.h"

namespace vorn {

class QtEventPump final : public EventPump {
 public:
  void ProcessMessages() override;
};

}  // namespace vorn
