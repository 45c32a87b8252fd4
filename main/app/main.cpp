// Vorn2a: reads, stores and shows the archives of Ворн-2 flow computers.
#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "common/QtTranslations.h"
#include "main/gui/Vorn2aWindows.h"
#include "main/shell/ProgramDir.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vorn2a");
  QApplication::setApplicationVersion(VORN_VERSION);
  vorn::LoadQtTranslations(app);

  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addVersionOption();
  // Without --home, value() returns an empty string, which is then passed to Resolve.
  QCommandLineOption homeOption("home", "Program directory (settings, tables, reports).", "DIR");
  QCommandLineOption quitOption(
      "quit-after", "Close the main window after MS milliseconds, as the user would.", "MS");
  parser.addOption(homeOption);
  parser.addOption(quitOption);
  parser.process(app);

  int quitAfterMs = 0;
  if (parser.isSet(quitOption)) {
    bool ok = false;
    quitAfterMs = parser.value(quitOption).toInt(&ok);
    // A value that is not a number, or a negative one, ends the program with code 2 before any
    // window opens.
    if (!ok || quitAfterMs < 0) {
      std::fprintf(stderr, "Vorn2a: --quit-after needs a number of milliseconds\n");
      return 2;
    }
  }

  vorn::ProgramDirResult dir = vorn::ProgramDir::Resolve(parser.value(homeOption).toStdString());
  // The failure goes both to stderr and to a message box, and the program ends with code 1.
  if (!dir.ok()) {
    std::fprintf(stderr, "Vorn2a: %s\n", dir.message.c_str());
    QMessageBox::critical(nullptr, "Ошибка", QString::fromStdString(dir.message));
    return 1;
  }

  vorn::Vorn2aWindows windows(dir.dir);
  // Without a window manager "maximized" means nothing; the screen size is
  // the same wish.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    windows.Form1->resize(screen->availableGeometry().size());
  }
  windows.Form1->showMaximized();
  if (parser.isSet(quitOption)) {
    // Parented to Form1, so the timer is dropped if the window goes first.
    QTimer::singleShot(quitAfterMs, windows.Form1.get(), &QWidget::close);
  }
  int rc = app.exec();
  windows.Form1->FormDestroy();
  // A clean exit whose settings were not saved still returns 1.
  if (rc == 0 && !windows.Form1->SettingsSaved()) rc = 1;
  return rc;
}
