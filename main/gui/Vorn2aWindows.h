#pragma once
// The windows of Vorn2a, created once at start-up and alive until the end,
// the Host that long device operations get and the device session that
// holds the program's state. The message and transfer windows come first,
// because the Host refers to them; then the session, then the main window
// (it loads the session's settings record) and every later window.
#include <memory>
#include <string>

#include "common/Clock.h"
#include "common/Host.h"
#include "main/gui/QtEventPump.h"
#include "main/gui/TFArhParam.h"
#include "main/gui/TFError.h"
#include "main/gui/TFGraph.h"
#include "main/gui/TFListInterrogation.h"
#include "main/gui/TFMessBox.h"
#include "main/gui/TFMonitor.h"
#include "main/gui/TFTrans.h"
#include "main/gui/TFTrends.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm4.h"
#include "main/gui/TForm5.h"
#include "main/gui/TForm6.h"
#include "main/gui/TForm7.h"
#include "main/gui/TForm8.h"
#include "main/gui/TForm9.h"
#include "main/session/DeviceSession.h"

namespace vorn {

class Vorn2aWindows {
 public:
  explicit Vorn2aWindows(const std::string& programDir, Clock& clock = SystemClock::Instance());
  // The settings record is written while every window still exists, so a
  // failure can still be shown.
  ~Vorn2aWindows();

  Vorn2aWindows(const Vorn2aWindows&) = delete;
  Vorn2aWindows& operator=(const Vorn2aWindows&) = delete;

  Clock& clock;
  QtEventPump pump;
  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<TForm4> Form4;
  std::unique_ptr<TForm5> Form5;
  std::unique_ptr<TForm6> Form6;
  std::unique_ptr<TFTrans> FTrans;
  std::unique_ptr<TFArhParam> FArhParam;
  std::unique_ptr<TForm7> Form7;
  std::unique_ptr<TForm8> Form8;
  std::unique_ptr<TForm9> Form9;
  std::unique_ptr<TFListInterrogation> FListInterrogation;
  std::unique_ptr<TFError> FError;
  std::unique_ptr<TFMonitor> FMonitor;
  std::unique_ptr<TFTrends> FTrends;
  std::unique_ptr<TFGraph> FGraph;
  std::unique_ptr<TFMessBox> FMessBox;
  std::unique_ptr<Host> host;
  // After the host it refers to, so that it goes first.
  std::unique_ptr<DeviceSession> session;
};

}  // namespace vorn
