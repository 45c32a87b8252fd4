/*
 * Picks a folder in a modal dialog: a list shows the subfolders of one current directory, headed
 * by ".." except at a root, and activating an entry walks into it or up. Folders can be created or
 * emptied folders removed in place, and "Выбрать" stores the current directory with a trailing
 * slash in ChosenDir before closing with kChosen. Execute calls FormShow, which starts from
 * ChosenDir, else the program directory, else home, so a caller sets ChosenDir beforehand to
 * reopen there. Every change of directory passes through OpenDirectory, which settles on an
 * existing folder and rebuilds the label and list.
 */
#include "main/gui/TForm9.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorn {

namespace {
const QString kUp = "..";
}

TForm9::TForm9(std::string programDir, QWidget* parent)
    : QDialog(parent), programDir_(std::move(programDir)) {
  setObjectName("Form9");
  setWindowTitle("Работа с директориями");
  // No frame buttons: the window ends through "Выбрать" or "Отмена".
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  resize(360, 330);

  auto* caption = new QLabel("Директория:", this);
  dirLabel_ = new QLabel(this);
  dirLabel_->setObjectName("DirLabel");
  dirLabel_->setWordWrap(true);
  dirLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  list_ = new QListWidget(this);
  list_->setObjectName("DirList");
  nameEdit_ = new QLineEdit(this);
  nameEdit_->setObjectName("NameEdit");
  selectButton_ = new QPushButton("Выбрать", this);
  deleteButton_ = new QPushButton("Удалить", this);
  addButton_ = new QPushButton("Добавить", this);
  cancelButton_ = new QPushButton("Отмена", this);
  selectButton_->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(caption);
  top->addWidget(dirLabel_, 1);
  auto* add = new QHBoxLayout;
  add->addWidget(nameEdit_, 1);
  add->addWidget(addButton_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(selectButton_);
  buttons->addWidget(deleteButton_);
  buttons->addStretch(1);
  buttons->addWidget(cancelButton_);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  v->addWidget(list_, 1);
  v->addLayout(add);
  v->addLayout(buttons);

  connect(selectButton_, &QPushButton::clicked, this, [this] { SelectClick(); });
  connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(addButton_, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(list_, &QListWidget::itemActivated, this, [this] { DirListDblClick(); });
}

// Rejects empty names and any separator, so AddClick creates only a direct child of the current
// folder; "a/b" is refused.
bool TForm9::IsFolderName(const QString& name) {
  return !name.isEmpty() && !name.contains('/') && !name.contains('\\');
}

int TForm9::Execute() {
  FormShow();
  // Centred on the window that asked for it.
  QWidget* caller = parentWidget() ? parentWidget()->window() : QApplication::activeModalWidget();
  if (!caller) caller = QApplication::activeWindow();
  if (caller && caller != this) {
    QRect r = geometry();
    r.moveCenter(caller->geometry().center());
    move(r.topLeft());
  }
  return exec();
}

void TForm9::FormShow() {
  // Opens on the caller's directory (the program directory without one).
  QString start = QString::fromStdString(ChosenDir);
  if (start.isEmpty()) start = QString::fromStdString(programDir_);
  if (start.isEmpty()) start = QDir::homePath();
  OpenDirectory(start);
  nameEdit_->clear();
}

void TForm9::OpenDirectory(const QString& path) {
  // The nearest folder that exists; failures are ignored as in any walk.
  QString p = QDir::cleanPath(QDir(path).absolutePath());
  // Walks up to the nearest existing folder: "/data/missing/x" becomes "/data" when only "/data"
  // exists; at a root the parent equals the path, which stops the loop.
  while (!QFileInfo(p).isDir()) {
    const QString up = QFileInfo(p).path();
    if (up == p) break;
    p = up;
  }
  if (!QFileInfo(p).isDir()) p = QDir::rootPath();
  dir_ = QDir::cleanPath(p);
  Refresh();
}

void TForm9::Refresh() {
  dirLabel_->setText(dir_);
  list_->clear();
  QDir d(dir_);
  // A root has no parent, so ".." is left out there; the same kUp constant lets DirListDblClick
  // recognise the entry.
  if (!d.isRoot()) list_->addItem(kUp);
  // Names only, without "." and "..", sorted ignoring case.
  list_->addItems(d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
}

void TForm9::DirListDblClick() {
  QListWidgetItem* item = list_->currentItem();
  if (!item) return;
  const QString name = item->text();
  if (name == kUp) {
    // The parent of the current folder, e.g. "/data/logs" gives "/data".
    OpenDirectory(QFileInfo(dir_).path());
  } else {
    OpenDirectory(QDir(dir_).filePath(name));
  }
}

void TForm9::SelectClick() {
  // The slash is added only when missing, so "/" stays "/" and "/data" becomes "/data/".
  ChosenDir = (dir_.endsWith('/') ? dir_ : dir_ + '/').toStdString();
  done(kChosen);
}

void TForm9::CancelClick() { done(kCancelled); }

// The list is rebuilt whether or not a folder was removed, and ".." is never passed to rmdir.
void TForm9::DeleteClick() {
  QListWidgetItem* item = list_->currentItem();
  // Only an empty folder goes (rmdir); anything else stays without a word.
  if (item && item->text() != kUp) QDir(dir_).rmdir(item->text());
  Refresh();
}

void TForm9::AddClick() {
  const QString name = nameEdit_->text();
  // A refused name or a failed mkdir changes nothing, and the list is rebuilt anyway.
  if (IsFolderName(name)) QDir(dir_).mkdir(name);
  Refresh();
}

}  // namespace vorn
