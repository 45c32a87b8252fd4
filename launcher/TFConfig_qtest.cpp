/*
 * Widget tests of the settings dialog driven through FakeDialogs, which hands out scripted file
 * choices and records where the file dialog opened and which messages appeared. The change table
 * covers accepted, refused and cancelled choices for both programs. A second test opens the dialog
 * twice with exec and reads the fields from inside its event loop.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "launcher/TFConfig.h"
#include "testing/LauncherFakes.h"

using namespace vorn;

class TFConfigTest : public QObject {
  Q_OBJECT

 private slots:
  void change_data() {
    QTest::addColumn<bool>("quarn");       // which "Изменить"
    QTest::addColumn<QString>("besides");  // the program file in the chosen file's folder
    QTest::addColumn<QString>("chosen");   // "" = the dialog is cancelled
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");  // with %1 for the chosen file
    QTest::newRow("the chosen file is stored, not Vorn2a") << false << "Ворн 2/Vorn2a"
                                                           << "Ворн 2/start-vorn.sh" << true << "";
    QTest::newRow("Vorn2a itself") << false << "v/Vorn2a"
                                   << "v/Vorn2a" << true << "";
    QTest::newRow("folder without Vorn2a")
        << false << "elsewhere/Vorn2a"
        << "v/Vorn2a-copy" << false << "Ошибка 1: Файла Vorn2a.exe в папке %1 не найдено";
    QTest::newRow("cancelled") << false << "v/Vorn2a"
                               << "" << false << "";
    QTest::newRow("a Windows install in any case") << true << "Quarn31/QUARN.EXE"
                                                   << "Quarn31/quarn31.lnk" << true << "";
    QTest::newRow("folder without quarn")
        << true << "elsewhere/quarn"
        << "Quarn31/start.bat" << false << "Ошибка 1: Файла quarn.exe в папке %1 не найдено";
    QTest::newRow("quarn cancelled") << true << "q/quarn"
                                     << "" << false << "";
  }
  void change() {
    QFETCH(bool, quarn);
    QFETCH(QString, besides);
    QFETCH(QString, chosen);
    QFETCH(bool, stored);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    // The program file is made either in the chosen file's folder or elsewhere; only rows where
    // they share a folder expect the choice stored.
    MakeEmptyFile(tmp.filePath(besides));
    if (!chosen.isEmpty()) MakeEmptyFile(tmp.filePath(chosen));
    const QString chosenPath = chosen.isEmpty() ? QString() : tmp.filePath(chosen);

    const TLoadPaths before{"/old/Vorn2a", "/old/quarn.exe"};
    TLoadPaths paths = before;
    FakeDialogs dialogs;
    // One scripted answer; nullopt stands for a cancelled dialog.
    dialogs.Choices.push_back(chosen.isEmpty() ? std::nullopt
                                               : std::optional(chosenPath.toStdString()));
    TFConfig w(paths, dialogs);
    w.show();
    QLineEdit* edit = quarn ? w.QuarnEdit() : w.Vorn2aEdit();
    // The shown field follows a change of the held paths behind its back.
    (quarn ? paths.QuarnPath : paths.Vorn2aPath) += "-changed";
    QTest::mouseClick(quarn ? w.ChangeQuarnButton() : w.ChangeVorn2aButton(), Qt::LeftButton);

    const std::string& held = quarn ? paths.QuarnPath : paths.Vorn2aPath;
    const std::string old = (quarn ? before.QuarnPath : before.Vorn2aPath) + "-changed";
    // The file dialog must open at the held path, including the change made behind the window's
    // back.
    QCOMPARE(dialogs.OpenedAt, std::vector<std::string>{old});
    // A refused or cancelled choice leaves the changed old path in place.
    QCOMPARE(QString::fromStdString(held), stored ? chosenPath : QString::fromStdString(old));
    QCOMPARE(edit->text(), QString::fromStdString(held));
    // The other path is untouched.
    QCOMPARE(quarn ? paths.Vorn2aPath : paths.QuarnPath,
             quarn ? before.Vorn2aPath : before.QuarnPath);
    std::vector<std::string> messages;
    // %1 is replaced by the full chosen path; rows without a message expect none.
    if (!message.isEmpty()) messages.push_back(message.arg(chosenPath).toStdString());
    QCOMPARE(dialogs.Messages, messages);
  }

  void showsThePathsWhenOpenedAndCloses() {
    TLoadPaths paths{"/a/Vorn2a", "quarn"};
    FakeDialogs dialogs;
    TFConfig w(paths, dialogs);
    QCOMPARE(w.windowTitle(), QString("Настройка"));
    QVERIFY(w.Vorn2aEdit()->isReadOnly());
    QVERIFY(w.QuarnEdit()->isReadOnly());
    // The second round holds different paths, showing the fields are refilled on each opening, not
    // only the first.
    for (const TLoadPaths& p : {TLoadPaths{"/a/Vorn2a", "quarn"}, TLoadPaths{"/б/Vorn2a", "/q"}}) {
      paths = p;
      QString shown2a, shownQ;
      // A zero-delay timer runs inside exec's event loop after the dialog is shown, so it sees the
      // refilled fields and then closes the dialog with its own button.
      QTimer::singleShot(0, &w, [&] {
        shown2a = w.Vorn2aEdit()->text();
        shownQ = w.QuarnEdit()->text();
        QTest::mouseClick(w.CloseButton(), Qt::LeftButton);
      });
      w.exec();
      QCOMPARE(shown2a, QString::fromStdString(p.Vorn2aPath));
      QCOMPARE(shownQ, QString::fromStdString(p.QuarnPath));
      // Close accepts the dialog, so exec returned with the dialog hidden.
      QVERIFY(!w.isVisible());
    }
  }
};

// QTEST_MAIN creates the application object that widgets need, unlike the GUI-less mains of the
// rule and starter tests.
QTEST_MAIN(TFConfigTest)
#include "TFConfig_qtest.moc"
