#pragma once
// The main window. This file holds its start-up and shutdown (settings
// record, directories, formats, long-lived objects), the about box and the
// exit command; the archive views and device commands are added to the
// menu and the central area.
#include <QMainWindow>
#include <QStringList>
#include <string>

#include "common/Host.h"
#include "main/shell/TIniRecord.h"
#include "main/shell/TNewDate.h"

class QAction;
class QComboBox;
class QDateEdit;
class QToolBar;

namespace vorn {

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // The process-wide date format of every picker and grid.
  static constexpr const char* kDateFormat = "dd.MM.yyyy";

  // Runs FormCreate: the settings record is loaded (or created) here,
  // before any other window exists. `programDir` has no trailing "/".
  explicit TForm1(std::string programDir, QWidget* parent = nullptr);
  // Saves the settings record if FormDestroy has not run yet.
  ~TForm1() override;

  // The message window and the transfer state, once they exist.
  void SetHost(Host* host) { host_ = host; }

  // Long-lived objects every other window reaches.
  TIniRecord Ini;
  TNewDate NewDate;

  const std::string& ProgramDir() const { return programDir_; }
  std::string IniPath() const;
  // Messages start-up could not show yet (no message window); FormShow
  // shows them.
  const QStringList& StartupMessages() const { return startupMessages_; }
  // False when the record could not be written at shutdown.
  bool SettingsSaved() const { return settingsSaved_; }

  // Menu and central area that the device and archive commands extend.
  QWidget* CentralArea() const { return central_; }
  QAction* AboutAction() const { return aboutAction_; }
  QAction* ExitAction() const { return exitAction_; }

  // Date selectors of the toolbar (filled at creation).
  QComboBox* YearSelector() const { return yearBox_; }
  QComboBox* MonthSelector() const { return monthBox_; }
  QComboBox* DaySelector() const { return dayBox_; }
  QDateEdit* FromPicker() const { return fromPicker_; }
  QDateEdit* ToPicker() const { return toPicker_; }

  // Handlers
  void FormCreate();
  void FormShow();
  bool FormCloseQuery() { return true; }
  // Writes the settings record; runs once.
  void FormDestroy();
  void AboutClick();
  void ExitClick();

  // The four lines of the about box, the first one empty.
  static std::vector<std::string> AboutLines();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildWindow();
  void ShowStartupMessages();

  std::string programDir_;
  Host* host_ = nullptr;
  QStringList startupMessages_;
  bool saveAtExit_ = true;
  bool destroyed_ = false;
  bool settingsSaved_ = true;
  bool shownOnce_ = false;

  QWidget* central_ = nullptr;
  QAction* aboutAction_ = nullptr;
  QAction* exitAction_ = nullptr;
  QToolBar* rangeBar_ = nullptr;
  QComboBox* yearBox_ = nullptr;
  QComboBox* monthBox_ = nullptr;
  QComboBox* dayBox_ = nullptr;
  QDateEdit* fromPicker_ = nullptr;
  QDateEdit* toPicker_ = nullptr;
};

}  // namespace vorn
