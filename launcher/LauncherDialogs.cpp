/*
 * Implements the launcher's dialogs with Qt's static file-open dialog and a modal, icon-less
 * message box whose exec blocks until the user confirms.
 */
#include "launcher/LauncherDialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace vorn {

std::optional<std::string> QtLauncherDialogs::ChooseFile(QWidget* parent,
                                                         const std::string& start) {
  const QString file =
      QFileDialog::getOpenFileName(parent, QString(), QString::fromStdString(start));
  // An empty name from the dialog means it was cancelled.
  if (file.isEmpty()) return std::nullopt;
  return file.toStdString();
}

void QtLauncherDialogs::ShowMessage(QWidget* parent, const std::string& text) {
  // A plain message box captioned with the program's name.
  QMessageBox box(QMessageBox::NoIcon, "Vorn2Load", QString::fromStdString(text), QMessageBox::Ok,
                  parent);
  box.exec();
}

}  // namespace vorn
