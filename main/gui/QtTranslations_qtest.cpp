// Qt's standard dialogs speak Russian once the translations are loaded.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include "common/QtTranslations.h"

class QtTranslationsTest : public QObject {
  Q_OBJECT

 private slots:
  void standardButtonsInRussian() {
    // Loading must succeed first; on failure the message names the package that provides the
    // translation file, and the test stops.
    QVERIFY2(vorn::LoadQtTranslations(*QCoreApplication::instance()),
             "qtbase_ru.qm not found: the package qt6-translations-l10n is missing");
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Open | QDialogButtonBox::Save);
    struct Case {
      QDialogButtonBox::StandardButton button;
      const char* text;
    };
    // Ok is in the box but is not checked here; only these five buttons have their Russian texts
    // compared.
    const Case cases[] = {{QDialogButtonBox::Cancel, "Отмена"},
                          {QDialogButtonBox::Yes, "Да"},
                          {QDialogButtonBox::No, "Нет"},
                          {QDialogButtonBox::Open, "Открыть"},
                          {QDialogButtonBox::Save, "Сохранить"}};
    for (const Case& c : cases) {
      QString text = box.button(c.button)->text();
      // Shortcut ampersands are stripped first, since a translated text may mark a mnemonic letter
      // with one.
      text.remove('&');
      QCOMPARE(text, QString(c.text));
    }
  }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslations_qtest.moc"
