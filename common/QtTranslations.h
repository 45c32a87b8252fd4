#pragma once
// Qt's own dialogs and buttons (file dialogs, Yes/No, OK/Cancel, input
// boxes) in Russian: the translations Debian ships with Qt
// (qt6-translations-l10n) installed into the application at start. Header
// only, so the core libraries stay without Qt; each program calls it once
// after creating its application object.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vorn {

// False when the translations are not installed; Qt's texts then stay
// English and everything else works as before.
inline bool LoadQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), "qtbase", "_", dir)) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace vorn
