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
class QTableWidget;
class QToolBar;
class QWindow;

namespace vorn {

class TFArhParam;
class TFSettingsHistory;
class TFListInterrogation;
class TForm4;
class TForm7;
class TForm8;

class CoverageStrip;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // The process-wide date format of every picker and grid.
  static constexpr const char* kDateFormat = "dd.MM.yyyy";
  static constexpr const char* kNoDeviceText = "Прибор не выбран";

  // Runs FormCreate: the settings record is loaded (or created) here,
  // before any other window exists. `programDir` has no trailing "/".
  explicit TForm1(std::string programDir, QWidget* parent = nullptr);
  // Saves the settings record if FormDestroy has not run yet.
  ~TForm1() override;

  // The message window and the transfer state, given once they are built. The device
  // session (link and acquisition object) is created with the first host.
  void SetHost(Host* host);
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
  void SetReportWindow(TForm4* window);
  // The settings viewer takes the description "Печать" loads (it is not
  // shown then).
  std::function<void(const std::vector<std::string>&)> LoadSettingsViewer;
  // Shows the settings viewer modally ("Подключиться" with the settings
  // record's "show the settings on connecting").
  std::function<void()> ShowSettingsViewer;
  // The current-values monitor and the graph chooser ("Мониторинг", "График").
  void SetMonitorWindow(QDialog* window);
  void SetGraphChooser(QDialog* window);

  // Long-lived objects every other window reaches.
  TIniRecord Ini;
  TNewDate NewDate;
  LinkFields Link;
  CurrentDevice Current;
  // Exist once SetHost was called.
  DeviceSession* Session() const { return session_.get(); }
  DirectLink* DevLink() const { return session_ ? &session_->Link() : nullptr; }
  DeviceSnapshot* Snapshot() const { return session_ ? &session_->Snapshot() : nullptr; }
  // 1 after a user's range action until the next view has applied it.
  int RangeChosen = 0;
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

  DateLimits Limits() const { return {Current.EarliestDate, Current.LatestDate}; }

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

  // Channel tabs, period tabs and the twelve grids (channel 1..4; period
  // 0 monthly, 1 daily, 2 hourly).
  QTabWidget* ChannelTabs() const { return channelTabs_; }
  QTabWidget* PeriodTabs(int channel) const { return periodTabs_[channel - 1]; }
  QTableWidget* Grid(int channel, int period) const { return grids_[channel - 1][period]; }
  QTableWidget* ActiveGrid() const;
  // Stored and missing records of the table shown.
  CoverageStrip* Coverage() const { return coverage_; }
  void SelectTab(int channel, int period);
  QString StatusText() const;
  void SetStatusText(const std::string& text);

  // Shows the archive of the active tab. rangeMode 1 keeps the selector
  // colours; shortPrefix 1 writes "т." before volume units.
  void DataView(int rangeMode, int shortPrefix);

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
  void FillGrid(QTableWidget* grid, const ArchiveGrid& data);
  void ShowCoverage(int channel, char period, const DevImage* obj);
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
  Host* host_ = nullptr;
  std::unique_ptr<DeviceSession> session_;
  DownloadOutcome lastDownload_;      // of the last "Скачать", for a polling run
  DeviceSnapshot* device_ = nullptr;  // the session's device snapshot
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
  TForm4* reportWindow_ = nullptr;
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
  std::array<std::array<QTableWidget*, 3>, 4> grids_{};
  QLabel* statusLabel_ = nullptr;
};

}  // namespace vorn
