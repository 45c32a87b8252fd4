#pragma once
// The main window: start-up and shutdown (settings record, directories,
// formats, long-lived objects), the archive grids of the current device with
// their date-range selectors, and the device and archive commands.
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FolderLock.h"
#include "common/Host.h"
#include "main/archive/ArchiveView.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceRegistry.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/archive/DownloadOptions.h"
#include "main/gui/DateFormat.h"
#include "main/link/DirectLink.h"
#include "main/link/LinkFields.h"
#include "main/session/DeviceSession.h"
#include "main/shell/DateRangeSelection.h"
#include "main/shell/TIniRecord.h"
#include "main/shell/TNewDate.h"

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QDialog;
class QTabWidget;
class QTableView;
class QToolBar;
class QWindow;

namespace vorn {

class TFArhParam;
class TFSettingsHistory;
class TFListInterrogation;
class TForm7;
class TForm8;

class ArchiveGridModel;
class ArchiveRowIndex;
class CoverageStrip;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // The process-wide date format of every picker and grid.
  static constexpr const char* kDateFormat = vorn::kDateFormat;
  static constexpr const char* kNoDeviceText = "Прибор не выбран";

  // Runs FormCreate: the session's settings record is loaded (or created)
  // here, before any other window exists. The session outlives the window.
  explicit TForm1(DeviceSession& session, QWidget* parent = nullptr);
  // Saves the settings record if FormDestroy has not run yet.
  ~TForm1() override;

  // Windows this one shows.
  void SetTransferWindow(QWidget* window) { transferWindow_ = window; }
  void SetParamArchiveWindow(TFArhParam* window);
  // The device list: "Выбрать прибор" appears with it.
  void SetDeviceListWindow(TForm8* window);
  // The connection settings: "Настройки" appears with it, and a download
  // remembers what its telephone and address boxes ask for. The "Модем"
  // menu and the dial and hang-up buttons follow its "Модем" choice.
  void SetConnectionWindow(TForm7* window);
  // The polling list: "Список опрашиваемых приборов" appears with it; its
  // polls run "Скачать" over the link type chosen in the connection window.
  void SetPollingListWindow(TFListInterrogation* window);
  // The report builder: "Печать" and its button appear with it.
  void SetReportWindow(QDialog* window);
  // The settings viewer: `load` takes the description "Подключиться" and
  // "Печать" write (not shown then); `show` shows it modally ("Подключиться"
  // with the settings record's "show the settings on connecting").
  void SetSettingsViewer(std::function<void(const std::vector<std::string>&)> load,
                         std::function<void()> show);
  // The current-values monitor and the graph chooser ("Мониторинг", "График").
  void SetMonitorWindow(QDialog* window);
  void SetGraphChooser(QDialog* window);

  DeviceSession* Session() const { return &session_; }
  DirectLink* DevLink() const { return &session_.Link(); }
  DeviceSnapshot* Snapshot() const { return device_; }
  // The grid shown holds the records of the pickers' range only (the last
  // view applied a range), not the whole archive.
  bool PeriodShown() const { return periodShown_; }
  // Put back by a window that borrowed the grids (the report builder).
  void SetPeriodShown(bool shown) { periodShown_ = shown; }

  const std::string& ProgramDir() const { return programDir_; }
  std::string IniPath() const;
  // Messages start-up could not show yet (no message window); FormShow
  // shows them.
  const QStringList& StartupMessages() const { return startupMessages_; }
  // False when the record could not be written at shutdown.
  bool SettingsSaved() const { return settingsSaved_; }

  DateLimits Limits() const {
    return {session_.Current().EarliestDate, session_.Current().LatestDate};
  }

  // Menus and central area that later commands extend.
  QMenu* DeviceMenu() const { return deviceMenu_; }
  QMenu* ArchiveMenu() const { return archiveMenu_; }
  QMenu* ModemMenu() const { return modemMenu_; }
  QToolBar* CommandBar() const { return commandBar_; }
  QAction* AboutAction() const { return aboutAction_; }
  bool ReadOnly() const { return readOnly_; }
  QAction* ExitAction() const { return exitAction_; }
  QAction* ChooseDeviceAction() const { return chooseDeviceAction_; }
  QAction* ConnectAction() const { return connectAction_; }
  QAction* PollingListAction() const { return pollingListAction_; }
  QAction* MonitorAction() const { return monitorAction_; }
  QAction* GraphAction() const { return graphAction_; }
  QAction* ModemConnectAction() const { return modemConnectAction_; }
  QAction* ModemHangUpAction() const { return modemHangUpAction_; }
  QAction* DialButton() const { return dialButton_; }
  QAction* HangUpButton() const { return hangUpButton_; }
  QAction* SettingsAction() const { return settingsAction_; }
  QAction* DownloadAction() const { return downloadAction_; }
  QAction* OpenAction() const { return openAction_; }
  QAction* ParamArchiveAction() const { return paramArchiveAction_; }
  QAction* DeleteAllAction() const { return deleteAllAction_; }
  QAction* PrintAction() const { return printAction_; }
  QAction* PrintButton() const { return printButton_; }
  QAction* CurrentMonthAction() const { return currentMonthAction_; }
  QAction* WholeArchiveAction() const { return wholeArchiveAction_; }
  QAction* PreviousMonthAction() const { return previousMonthAction_; }

  // Date selectors of the toolbar.
  QComboBox* YearSelector() const { return yearBox_; }
  QComboBox* MonthSelector() const { return monthBox_; }
  QComboBox* DaySelector() const { return dayBox_; }
  QDateEdit* FromPicker() const { return fromPicker_; }
  QDateEdit* ToPicker() const { return toPicker_; }

  // The period tabs of a channel are in ArchivePeriod order.
  using PeriodTab = ArchivePeriod;

  // Channel tabs, period tabs and the twelve grids (channel 1..4).
  QTabWidget* ChannelTabs() const { return channelTabs_; }
  QTabWidget* PeriodTabs(int channel) const { return periodTabs_[channel - 1]; }
  QTableView* Grid(int channel, PeriodTab period) const {
    return grids_[channel - 1][static_cast<size_t>(period)];
  }
  QTableView* ActiveGrid() const;
  // The rows a grid shows, read from the stored table as it is scrolled.
  ArchiveGridModel* GridModel(int channel, PeriodTab period) const {
    return models_[channel - 1][static_cast<size_t>(period)];
  }
  PeriodTab ActivePeriod(int channel) const;
  // Stored and missing records of the table shown.
  CoverageStrip* Coverage() const { return coverage_; }
  void SelectTab(int channel, PeriodTab period);
  QString StatusText() const;
  void SetStatusText(const std::string& text);

  // Shows the archive of the active tab; a view after a range action keeps
  // the selectors' colours, any other resets them.
  enum class SelectorColours { Reset, Keep };
  void DataView(SelectorColours colours);

  // The process-wide number and date formats (FormCreate sets them too).
  static void UseProgramFormats();

  // Handlers
  void FormCreate();
  void FormShow();
  bool FormCloseQuery() { return true; }
  // Writes the settings record; runs once.
  void FormDestroy();
  void AboutClick();
  void ExitClick();
  void ChooseDeviceClick();  // "Выбрать прибор"
  // Shows the archive of the device the device list has selected (at start
  // the remembered one), with the pickers on its stored period.
  void ShowChosenDevice();
  void ConnectClick();      // "Подключиться"
  void HangUpClick();       // "Отключиться"
  void PollingListClick();  // "Список опрашиваемых приборов"
  void MonitorClick();      // "Мониторинг"
  void GraphClick();        // "График"
  // The "Модем" menu and the dial and hang-up buttons.
  void SetModemControlsVisible(bool visible);
  void SettingsClick();        // "Настройки"
  void N2Click();              // "Скачать"
  void OpenClick();            // "Открыть"
  void ParamArchiveClick();    // "Архив параметров"
  void DeleteAllClick();       // "Удалить все"
  void PrintClick();           // "Печать"
  void CurrentMonthClick();    // "Показать текущий месяц"
  void WholeArchiveClick();    // "Показать весь архив"
  void PreviousMonthClick();   // "Показать предыдущий месяц"
  void YearSelectorChange();   // a year chosen
  void MonthSelectorChange();  // a month chosen
  void DaySelectorChange();    // a day chosen
  void FromPickerCloseUp();    // "from" date picked
  void ToPickerCloseUp();      // "to" date picked

  // "История настроек" and "Пакет данных..." of the "Архивы" menu, and
  // their window (created on first use).
  void SettingsHistoryClick();
  void EvidenceBundleClick();
  TFSettingsHistory* SettingsHistoryWindow();

  // The four lines of the about box, the first one empty.
  static std::vector<std::string> AboutLines();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  enum class SelectorMode { Neutral, Selectors, Calendar };

  void BuildWindow();
  void BuildMenu();
  void BuildCommandBar();
  void BuildRangeBar();
  void BuildTabs();
  void ShowStartupMessages();
  void ShowMessage(const std::string& text);
  void SetSelectorMode(SelectorMode mode);
  // Stores the range and applies it: pickers, then "Открыть".
  void ApplyRange(const DateRange& range);
  void SetPickers(TDateTime from, TDateTime to);
  void FillGrid(int channel, PeriodTab period, std::shared_ptr<const ArchiveRowIndex> rows);
  void ShowCoverage(int channel, ArchivePeriod period, const DevImage* obj);
  // After a settings read: the status text and the device's period.
  void ShowReadDevice();
  RegisterRequest& Request();
  // After a settings read: the year list with "Все года", the range kept
  // inside the device's dates, the start of operation in the "from" picker.
  void ShowDevicePeriod();
  // The session's workflow on screen: before its first byte the main window
  // is disabled and the transfer window with its stop is up; after it, back.
  void ShowWorkflow(bool running);

  std::string programDir_;
  Host* host_;
  DeviceSession& session_;
  DeviceSnapshot* device_;        // the session's device snapshot
  DownloadOutcome lastDownload_;  // of the last "Скачать", for a polling run
  std::function<void(const std::vector<std::string>&)> loadSettingsViewer_;
  std::function<void()> showSettingsViewer_;
  RegisterRequest noRequest_;
  std::function<RegisterRequest&()> registerRequest_;
  QWidget* transferWindow_ = nullptr;
  // The transfer window's owner while it is lent to a modal window.
  QWindow* transferOwner_ = nullptr;
  bool transferLent_ = false;
  TFArhParam* paramWindow_ = nullptr;
  TForm8* deviceList_ = nullptr;
  TForm7* connection_ = nullptr;
  TFListInterrogation* pollingList_ = nullptr;
  QDialog* reportWindow_ = nullptr;
  bool modemChosen_ = false;
  QStringList startupMessages_;
  bool saveAtExit_ = true;
  // Another program writes the folder: this one only shows what is stored.
  FolderLock folderLock_;
  bool readOnly_ = false;
  void SetReadOnly();
  bool destroyed_ = false;
  bool settingsSaved_ = true;
  bool shownOnce_ = false;
  bool periodShown_ = false;

  QMenu* deviceMenu_ = nullptr;
  QMenu* archiveMenu_ = nullptr;
  QMenu* modemMenu_ = nullptr;
  QAction* pollingListAction_ = nullptr;
  QAction* monitorAction_ = nullptr;
  QAction* graphAction_ = nullptr;
  QAction* graphButton_ = nullptr;
  QAction* monitorButton_ = nullptr;
  QDialog* monitorWindow_ = nullptr;
  QDialog* graphChooser_ = nullptr;
  QAction* modemConnectAction_ = nullptr;
  QAction* modemHangUpAction_ = nullptr;
  QAction* dialButton_ = nullptr;
  QAction* hangUpButton_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QAction* chooseDeviceAction_ = nullptr;
  QAction* chooseDeviceButton_ = nullptr;
  QAction* connectAction_ = nullptr;
  QAction* settingsAction_ = nullptr;
  QAction* settingsButton_ = nullptr;
  QAction* downloadAction_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* paramArchiveAction_ = nullptr;
  QAction* settingsHistoryAction_ = nullptr;
  QAction* evidenceBundleAction_ = nullptr;
  TFSettingsHistory* settingsHistory_ = nullptr;  // a child window
  QAction* deleteAllAction_ = nullptr;
  QAction* printAction_ = nullptr;
  QAction* printButton_ = nullptr;
  QAction* currentMonthAction_ = nullptr;
  QAction* wholeArchiveAction_ = nullptr;
  QAction* previousMonthAction_ = nullptr;
  QToolBar* commandBar_ = nullptr;
  QToolBar* rangeBar_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  QComboBox* monthBox_ = nullptr;
  QComboBox* dayBox_ = nullptr;
  QDateEdit* fromPicker_ = nullptr;
  QDateEdit* toPicker_ = nullptr;
  QTabWidget* channelTabs_ = nullptr;
  CoverageStrip* coverage_ = nullptr;
  std::array<QTabWidget*, 4> periodTabs_{};
  std::array<std::array<QTableView*, 3>, 4> grids_{};
  std::array<std::array<ArchiveGridModel*, 3>, 4> models_{};
  QLabel* statusLabel_ = nullptr;
};

}  // namespace vorn
