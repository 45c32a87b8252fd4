// Vorn2Load: asks how the device is wired and starts Vorn2a or Quarn.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <string_view>

#include "common/QtTranslations.h"
#include "launcher/LaunchRules.h"
#include "launcher/LauncherDialogs.h"
#include "launcher/ProcessStarter.h"
#include "launcher/TFMain.h"

int main(int argc, char** argv) {
  // Answered without a display.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("Vorn2Load %s\n", VORN_VERSION);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vorn2Load");
  vorn::LoadQtTranslations(app);

  // The program takes no arguments (Qt's own options are taken above).
  const QStringList args = QApplication::arguments().mid(1);
  if (!args.isEmpty()) {
    std::fprintf(stderr, "Vorn2Load: takes no arguments, got \"%s\"\n",
                 args.first().toLocal8Bit().constData());
    return 2;
  }

  vorn::QtProcessStarter starter;
  vorn::QtLauncherDialogs dialogs;
  vorn::TFMain window(QApplication::applicationDirPath().toStdString(), starter, dialogs,
                      vorn::FindOnSystemPath);
  window.show();
  const int rc = app.exec();
  return rc == 0 && !window.SettingsSaved() ? 1 : rc;
}
