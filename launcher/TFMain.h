#pragma once
// The launcher's main window "Программа выбора типа подключения": the user
// picks five-wire or three-wire and the matching program starts. It holds
// the two program paths, loads them from "Vorn2Load.ini" when it first
// becomes active and writes them back whenever it closes.
#include <QWidget>
#include <memory>
#include <string>

#include "launcher/LaunchRules.h"
#include "launcher/LauncherDialogs.h"
#include "launcher/ProcessStarter.h"
#include "launcher/TFConfig.h"
#include "launcher/TLoadIni.h"

class QPushButton;
class QRadioButton;

namespace vorn {

class TFMain : public QWidget {
  Q_OBJECT
 public:
  // `launcherDir` holds "Vorn2Load.ini" and is where the default `Vorn2a`
  // is looked for.
  TFMain(std::string launcherDir, ProcessStarter& starter, LauncherDialogs& dialogs,
         FindExecutable findExecutable, QWidget* parent = nullptr);

  TLoadPaths& Paths() { return paths_; }
  const TLoadIni& Ini() const { return ini_; }
  TFConfig* Config() const { return config_; }
  QRadioButton* FiveWireButton() const { return fiveWire_; }
  QRadioButton* ThreeWireButton() const { return threeWire_; }
  QPushButton* SelectButton() const { return select_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* SettingsButton() const { return settings_; }
  // Whether the last close wrote the settings file.
  bool SettingsSaved() const { return saved_; }

  // Handlers
  void FormActivate();   // loads the paths, the first time only
  void SelectClick();    // "Выбрать"
  void CancelClick();    // "Отмена"
  void SettingsClick();  // "Настройки"
  void FormClose();      // writes the paths

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  std::string launcherDir_;
  ProcessStarter& starter_;
  LauncherDialogs& dialogs_;
  FindExecutable findExecutable_;
  TLoadIni ini_;
  TLoadPaths paths_;
  bool loaded_ = false;
  bool saved_ = false;
  QRadioButton* fiveWire_;
  QRadioButton* threeWire_;
  QPushButton* select_;
  QPushButton* cancel_;
  QPushButton* settings_;
  TFConfig* config_;
};

}  // namespace vorn
