#pragma once
// What a long device operation needs from its surroundings. The GUI passes
// its windows, the console tool and the tests their own implementations.
#include "common/Clock.h"
#include "common/EventPump.h"
#include "common/TransferView.h"
#include "common/UserDialogs.h"

namespace vorn {

// Why a transfer stopped; the numbers are the ones every message and log of
// the program has always used.
enum class AbortCode : int {
  None = 0,
  LinkFailed = 1,   // failed through a monitor, or the transfer window was closed
  NoAnswer = 2,     // "Нет" to the no-answer question
  Stopped = 3,      // retry declined, or "Прервать связь"
  NoTelephone = 5,  // no telephone number to dial
  ModemFailed = 6,  // the modem connection failed
};

struct Host {
  Clock& clock;
  EventPump& pump;
  UserDialogs& dialogs;
  TransferView& view;
  // Program-wide stop state of a transfer; None while it runs.
  vorn::AbortCode AbortCode = vorn::AbortCode::None;
  // Set with AbortCode 3 by the transfer window's stop button.
  bool UserAbort = false;
};

}  // namespace vorn
