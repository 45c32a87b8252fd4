#include "main/gui/Vorn2aWindows.h"

#include "main/session/SettingsReportSession.h"
#include "main/tavlo/TavloDataList.h"

#include "main/gui/TForm1GraphSource.h"
#include "main/gui/WindowSizes.h"

#include <QComboBox>

namespace vorn {

Vorn2aWindows::Vorn2aWindows(const std::string& programDir, Clock& c) : clock(c) {
  WindowSizes::SetFile(programDir + "/Vorn2a.windows");
  // Numbers and dates in the program's formats before the first window.
  TForm1::UseProgramFormats();
  Form5 = std::make_unique<TForm5>();
  FTrans = std::make_unique<TFTrans>(clock);
  FArhParam = std::make_unique<TFArhParam>();
  FError = std::make_unique<TFError>();
  host = std::make_unique<Host>(Host{clock, pump, *FError, *FTrans});
  FTrans->SetHost(host.get());
  // The session owns the program's state; every window works through it.
  session = std::make_unique<DeviceSession>(*host, programDir);
  Form1 = std::make_unique<TForm1>(*session);
  Form1->SetTransferWindow(FTrans.get());
  Form1->SetParamArchiveWindow(FArhParam.get());
  // The connection and device list windows work through the device
  // session, which needs the host.
  Form9 = std::make_unique<TForm9>(programDir);
  Form7 = std::make_unique<TForm7>(*session, Form9.get());
  Form7->SetMonitorAddress([session = session.get()](LinkKind kind, int address) {
    return session->Monitor().SetMonitorAddress(kind, address);
  });
  Form8 = std::make_unique<TForm8>(*session);
  Form1->SetConnectionWindow(Form7.get());
  Form1->SetDeviceListWindow(Form8.get());
  // Created once: the rows' poll statuses outlive closing the window.
  FListInterrogation = std::make_unique<TFListInterrogation>(*session, Form7->Request());
  FListInterrogation->SetTransferWindow(FTrans.get());
  Form1->SetPollingListWindow(FListInterrogation.get());
  Form4 = std::make_unique<TForm4>(*session, Form9.get(), Form5.get());
  Form4->SetMainView(
      [this] {
        QStringList years;
        for (int i = 0; i < Form1->YearSelector()->count(); ++i) {
          years << Form1->YearSelector()->itemText(i);
        }
        return years;
      },
      [this] { return Form1->YearSelector()->currentIndex(); },
      [this] { return Form1->StatusText(); });
  Form1->SetReportWindow(Form4.get());
  QObject::connect(Form7.get(), &TForm7::DeviceChosen, Form8.get(),
                   [this](const QString& serial) { Form8->SelectSerial(serial.toStdString()); });
  QObject::connect(Form8.get(), &TForm8::TelefonChosen, Form7.get(), &TForm7::SetPhoneAndAddress);
  Form6 = std::make_unique<TForm6>();
  Form6->Attach(*Form1);
  // Live monitoring and graphs. The shared data file of RS-485 monitoring
  // is where the running network monitor says it is.
  FMonitor = std::make_unique<TFMonitor>(*host, *session);
  FMonitor->SetSharedFileSource([] { return TavloDataListPath(); });
  FMonitor->SetDeviceLine([this] { return Form1->StatusText().toStdString(); });
  FMonitor->SetCloseTransferWindow([this] { FTrans->hide(); });
  Form1->SetMonitorWindow(FMonitor.get());
  FTrends = std::make_unique<TFTrends>(*host, *session);
  FGraph = std::make_unique<TFGraph>(*host);
  FGraph->SetSource([this] { return GraphSourceOf(*Form1); });
  FGraph->SetReportPath([this] { return SettingsReportPath(session->Ini()); });
  FGraph->SetProgressWindow(Form5.get());
  FMessBox = std::make_unique<TFMessBox>();
  FMessBox->SetArchiveWindow(FGraph.get());
  FMessBox->SetTrendsWindow(FTrends.get());
  Form1->SetGraphChooser(FMessBox.get());
  Form8->FormCreate();
  // The remembered device is on screen from the start.
  Form1->ShowChosenDevice();
}

Vorn2aWindows::~Vorn2aWindows() {
  Form1->FormDestroy();
  // Later windows go first, the main window last.
  Form1->SetReportWindow(nullptr);
  Form4.reset();
  Form1->SetGraphChooser(nullptr);
  Form1->SetMonitorWindow(nullptr);
  FMessBox.reset();
  FGraph.reset();
  FTrends.reset();
  FMonitor.reset();
  Form1->SetPollingListWindow(nullptr);
  FListInterrogation.reset();
  Form1->SetDeviceListWindow(nullptr);
  Form1->SetConnectionWindow(nullptr);
  Form1->SetSettingsViewer(nullptr, nullptr);
  Form6.reset();
  Form8.reset();
  Form7.reset();
  Form9.reset();
  Form1->SetParamArchiveWindow(nullptr);
  Form1->SetTransferWindow(nullptr);
  FError.reset();
  FArhParam.reset();
  FTrans->SetHost(nullptr);
  FTrans.reset();
  Form5.reset();
  Form1.reset();
  session.reset();
}

}  // namespace vorn
