#include "launcher/TFMain.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vorn {

namespace {

std::string WriteFailureText(const std::string& path, const std::string& reason) {
  return "Не удалось записать файл " + path + ": " + reason;
}

}  // namespace

TFMain::TFMain(std::string launcherDir, ProcessStarter& starter, LauncherDialogs& dialogs,
               FindExecutable findExecutable, QWidget* parent)
    : QWidget(parent),
      launcherDir_(std::move(launcherDir)),
      starter_(starter),
      dialogs_(dialogs),
      findExecutable_(std::move(findExecutable)),
      ini_(launcherDir_) {
  setObjectName("FMain");
  setWindowTitle("Программа выбора типа подключения");

  auto* label = new QLabel("Выберите тип подключения", this);
  fiveWire_ = new QRadioButton("Пяти проводный", this);
  threeWire_ = new QRadioButton("Трех проводный", this);
  fiveWire_->setChecked(true);
  select_ = new QPushButton("Выбрать", this);
  cancel_ = new QPushButton("Отмена", this);
  settings_ = new QPushButton("Настройки", this);
  select_->setDefault(true);

  auto* choices = new QVBoxLayout;
  choices->setContentsMargins(16, 0, 0, 0);
  choices->addWidget(fiveWire_);
  choices->addWidget(threeWire_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(select_);
  buttons->addWidget(cancel_);
  buttons->addStretch(1);
  buttons->addWidget(settings_);
  auto* v = new QVBoxLayout(this);
  v->addWidget(label);
  v->addLayout(choices);
  v->addSpacing(8);
  v->addLayout(buttons);
  setMinimumWidth(360);

  // Created with the main window, as the program's windows all are.
  config_ = new TFConfig(paths_, dialogs_, this);

  connect(select_, &QPushButton::clicked, this, [this] { SelectClick(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(settings_, &QPushButton::clicked, this, [this] { SettingsClick(); });
}

void TFMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Shown comes before active; the paths are there before any click.
  if (!e->spontaneous()) FormActivate();
}

void TFMain::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFMain::FormActivate() {
  // Only the first time: the return from the settings window activates
  // this window again and must not take back what was changed there.
  if (loaded_) return;
  loaded_ = true;
  std::string error;
  switch (ini_.Load(DefaultPaths(launcherDir_), paths_, &error)) {
    case TLoadIni::LoadResult::Loaded:
    case TLoadIni::LoadResult::Created:
      break;
    case TLoadIni::LoadResult::CreateFailed:
      dialogs_.ShowMessage(this, WriteFailureText(ini_.Path(), error));
      break;
    case TLoadIni::LoadResult::ReadFailed:
      dialogs_.ShowMessage(this, "Не удалось прочитать файл " + ini_.Path() + ": " + error);
      break;
  }
}

void TFMain::SelectClick() {
  FormActivate();
  const std::string& path = fiveWire_->isChecked() ? paths_.Vorn2aPath : paths_.QuarnPath;
  const TLaunchCommand command = PlanStart(path, findExecutable_);
  std::string reason = command.Error;
  if (command.ok() && starter_.StartDetached(command, &reason)) {
    close();
    return;
  }
  // The launcher stays open so that the path can be put right.
  dialogs_.ShowMessage(this, StartFailureText(path, reason));
}

void TFMain::CancelClick() { close(); }

void TFMain::SettingsClick() {
  FormActivate();
  config_->exec();
}

void TFMain::closeEvent(QCloseEvent* e) {
  FormClose();
  QWidget::closeEvent(e);
}

void TFMain::FormClose() {
  // Closed before it was ever shown: the file's paths, not empty ones.
  FormActivate();
  std::string error;
  saved_ = ini_.Save(paths_, &error);
  if (!saved_) dialogs_.ShowMessage(this, WriteFailureText(ini_.Path(), error));
}

}  // namespace vorn
