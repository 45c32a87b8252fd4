#pragma once
// What a long device operation needs from its surroundings. The GUI passes
// its windows, the console tool and the tests their own implementations.
#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/TransferView.h"
#include "common/UserDialogs.h"

namespace vorn {

struct Host {
  Clock& clock;
  EventPump& pump;
  UserDialogs& dialogs;
  TransferView& view;
  // Program-wide stop state of a transfer: 0 running; 1 failed through a
  // monitor or the transfer window was closed; 2 "Нет" to the no-answer
  // question; 3 retry declined or "Прервать связь"; 5 no telephone number;
  // 6 modem connection failed.
  int AbortCode = 0;
  // Set with AbortCode 3 by the transfer window's stop button.
  bool UserAbort = false;
};

}  // namespace vorn
