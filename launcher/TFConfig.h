#pragma once
// The settings window "Настройка": shows and changes the two program paths
// that the main window holds; the main window writes them when it closes.
#include <QDialog>

#include "launcher/LaunchRules.h"
#include "launcher/LauncherDialogs.h"
#include "launcher/TLoadIni.h"

class QLineEdit;
class QPushButton;

namespace vorn {

class TFConfig : public QDialog {
  Q_OBJECT
 public:
  TFConfig(TLoadPaths& paths, LauncherDialogs& dialogs, QWidget* parent = nullptr);

  QLineEdit* Vorn2aEdit() const { return vorn2aEdit_; }
  QLineEdit* QuarnEdit() const { return quarnEdit_; }
  QPushButton* ChangeVorn2aButton() const { return changeVorn2a_; }
  QPushButton* ChangeQuarnButton() const { return changeQuarn_; }
  QPushButton* CloseButton() const { return close_; }

  // Handlers
  void FormActivate();       // shows the current paths
  void ChangeVorn2aClick();  // "Изменить" beside the main program's path
  void ChangeQuarnClick();   // "Изменить" beside the outside program's path
  void CloseClick();         // "Закрыть"

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void Change(TProgram program, std::string& path);

  TLoadPaths& paths_;
  LauncherDialogs& dialogs_;
  QLineEdit* vorn2aEdit_;
  QLineEdit* quarnEdit_;
  QPushButton* changeVorn2a_;
  QPushButton* changeQuarn_;
  QPushButton* close_;
};

}  // namespace vorn
