#pragma once
// What the program keeps between its workflows and windows: the settings
// record, the date range shown, the link fields and the current device.
// The program's start makes one and hands it to the device session; a
// console command or a polling line brings its own parts instead.
#include "main/archive/CurrentDevice.h"
#include "main/link/LinkFields.h"
#include "main/shell/TIniRecord.h"
#include "main/shell/TNewDate.h"

namespace vorn {

struct SessionState {
  TIniRecord ini;
  TNewDate dates;
  LinkFields fields;
  CurrentDevice current;
  // A user's range action waits for the next view to apply it.
  bool rangeChosen = false;
};

}  // namespace vorn
