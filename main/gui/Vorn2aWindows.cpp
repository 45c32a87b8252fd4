#include "main/gui/Vorn2aWindows.h"

#include "main/session/SettingsReportSession.h"
#include "main/tavlo/TavloDataList.h"

#include "main/gui/TForm1GraphSource.h"
#include "main/gui/WindowSizes.h"

namespace vorn {

Vorn2aWindows::Vorn2aWindows(const std::string& programDir, Clock& c) : clock(c) {
  WindowSizes::SetFile(programDir + "/Vorn2a.windows");
  Form1 = std::make_unique<TForm1>(programDir);
  Form5 = std::make_unique<TForm5>();
  FTrans = std::make_unique<TFTrans>(clock);
  FArhParam = std::make_unique<TFArhParam>();
  FError = std::make_unique<TFError>();
  host = std::make_unique<Host>(Host{clock, pump, *FError, *FTrans});
  FTrans->SetHost(host.get());
  Form1->SetHost(host.get());
  Form1->SetTransferWindow(FTrans.get());
  Form1->SetParamArchiveWindow(FArhParam.get());
  // The connection and device list windows work through the device
  // session, which needs the host.
  Form9 = std::make_unique<TForm9>(programDir);
  Form7 = std::make_unique<TForm7>(*Form1->Session(), Form9.get());
  Form7->SetMonitorAddress([session = Form1->Session()](LinkKind kind, int address) {
    return session->Monitor().SetMonitorAddress(kind, address);
  });
  Form8 = std::make_unique<TForm8>(*Form1->Session());
  Form1->SetConnectionWindow(Form7.get());
  Form1->SetDeviceListWindow(Form8.get());
  // Created once: the rows' poll statuses outlive closing the window.
  FListInterrogation = std::make_unique<TFListInterrogation>(*Form1->Session(), Form7->Request());
  FListInterrogation->SetTransferWindow(FTrans.get());
  Form1->SetPollingListWindow(FListInterrogation.get());
  Form4 = std::make_unique<TForm4>(*Form1, Form9.get(), Form5.get());
  Form1->SetReportWindow(Form4.get());
  QObject::connect(Form7.get(), &TForm7::DeviceChosen, Form8.get(),
                   [this](const QString& serial) { Form8->SelectSerial(serial.toStdString()); });
  QObject::connect(Form8.get(), &TForm8::TelefonChosen, Form7.get(), &TForm7::SetPhoneAndAddress);
  Form6 = std::make_unique<TForm6>();
  Form6->Attach(*Form1);
  // Live monitoring and graphs. The shared data file of RS-485 monitoring
  // is where the running network monitor says it is.
  FMonitor = std::make_unique<TFMonitor>(*host, *Form1->Session());
  FMonitor->SetSharedFileSource([] { return TavloDataListPath(); });
  FMonitor->SetDeviceLine([this] { return Form1->StatusText().toStdString(); });
  FMonitor->SetCloseTransferWindow([this] { FTrans->hide(); });
  Form1->SetMonitorWindow(FMonitor.get());
  FTrends = std::make_unique<TFTrends>(*host, *Form1->Session());
  FGraph = std::make_unique<TFGraph>(*host);
  FGraph->SetSource([this] { return GraphSourceOf(*Form1); });
  FGraph->SetReportPath([this] { return SettingsReportPath(Form1->Ini); });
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
  Form1->LoadSettingsViewer = nullptr;
  Form1->ShowSettingsViewer = nullptr;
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
  Form1->SetHost(nullptr);
  Form1.reset();
}

}  // namespace vorn
