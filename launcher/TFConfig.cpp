/*
 * Builds the modal settings dialog over a TLoadPaths it references but does not own, with one
 * read-only field and one change button per program. A change button opens the file dialog at the
 * current path. The chosen file is stored only when FolderHoldsProgram accepts its folder;
 * otherwise the refusal is shown. Both fields are then refilled from the held paths, as they also
 * are on every non-spontaneous show.
 */
#include "launcher/TFConfig.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace vorn {

namespace {
// Bounds for the fields' minimum width in pixels; each field is widened for its path's text within
// them.
constexpr int kMinFieldWidth = 420;
constexpr int kMaxFieldWidth = 900;
constexpr int kFieldPadding = 16;  // frame and text margins of a line edit
}  // namespace

TFConfig::TFConfig(TLoadPaths& paths, LauncherDialogs& dialogs, QWidget* parent)
    : QDialog(parent), paths_(paths), dialogs_(dialogs) {
  setObjectName("FConfig");
  setWindowTitle("Настройка");
  setModal(true);

  auto* vorn2aLabel = new QLabel("Путь к программе Vorn2a", this);
  vorn2aEdit_ = new QLineEdit(this);
  vorn2aEdit_->setObjectName("Vorn2aEdit");
  // Read-only, so changes go only through Change and its folder check.
  vorn2aEdit_->setReadOnly(true);
  changeVorn2a_ = new QPushButton("Изменить", this);
  auto* quarnLabel = new QLabel("Путь к программе QUARN", this);
  quarnEdit_ = new QLineEdit(this);
  quarnEdit_->setObjectName("QuarnEdit");
  quarnEdit_->setReadOnly(true);
  changeQuarn_ = new QPushButton("Изменить", this);
  close_ = new QPushButton("Закрыть", this);
  close_->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(vorn2aLabel, 0, 0, 1, 2);
  grid->addWidget(vorn2aEdit_, 1, 0);
  grid->addWidget(changeVorn2a_, 1, 1);
  grid->setRowMinimumHeight(2, 8);
  grid->addWidget(quarnLabel, 3, 0, 1, 2);
  grid->addWidget(quarnEdit_, 4, 0);
  grid->addWidget(changeQuarn_, 4, 1);
  grid->setColumnStretch(0, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addStretch(1);
  v->addSpacing(6);
  v->addLayout(buttons);

  connect(changeVorn2a_, &QPushButton::clicked, this, [this] { ChangeVorn2aClick(); });
  connect(changeQuarn_, &QPushButton::clicked, this, [this] { ChangeQuarnClick(); });
  connect(close_, &QPushButton::clicked, this, [this] { CloseClick(); });
}

void TFConfig::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Non-spontaneous shows come from show() or exec() in the program, so each opening refills the
  // fields; a show sent by the window system leaves them as they are.
  if (!e->spontaneous()) FormActivate();
}

void TFConfig::FormActivate() {
  // Install paths are long: the fields grow to show them whole (up to a
  // bound), start at their beginning and carry the whole path as a tip.
  int width = kMinFieldWidth;
  for (QLineEdit* edit : {vorn2aEdit_, quarnEdit_}) {
    const QString text =
        QString::fromStdString(edit == vorn2aEdit_ ? paths_.Vorn2aPath : paths_.QuarnPath);
    edit->setText(text);
    edit->setCursorPosition(0);
    edit->setToolTip(text);
    // Example: a path whose text measures 500 px gives 516; one measuring 1000 px gives 1016, cut
    // to 900 below; a short path keeps 420.
    width = std::max(width, edit->fontMetrics().horizontalAdvance(text) + kFieldPadding);
  }
  width = std::min(width, kMaxFieldWidth);
  vorn2aEdit_->setMinimumWidth(width);
  quarnEdit_->setMinimumWidth(width);
  // The dialog is resized only once shown, so it grows to the wider fields while open.
  if (isVisible()) adjustSize();
}

void TFConfig::ChangeVorn2aClick() { Change(TProgram::Vorn2a, paths_.Vorn2aPath); }

void TFConfig::ChangeQuarnClick() { Change(TProgram::Quarn, paths_.QuarnPath); }

void TFConfig::Change(TProgram program, std::string& path) {
  // The dialog opens at the current path; a cancel leaves the path alone.
  if (const std::optional<std::string> chosen = dialogs_.ChooseFile(this, path)) {
    // The chosen file itself is stored, whatever its name, once its folder
    // holds the program.
    if (FolderHoldsProgram(program, *chosen)) {
      path = *chosen;
    } else {
      dialogs_.ShowMessage(this, RefusalText(program, *chosen));
    }
  }
  // Runs on every outcome, so the fields show the held paths even if the owner changed them since
  // the last show.
  FormActivate();
}

// accept ends a running exec, which then returns to whoever opened the dialog.
void TFConfig::CloseClick() { accept(); }

}  // namespace vorn
