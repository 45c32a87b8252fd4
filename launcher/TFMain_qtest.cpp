/*
 * Drives the launcher window TFMain through Qt Test with a fake process starter, fake dialogs and
 * a fake PATH lookup, each test working in a temporary folder that stands for the launcher's own
 * folder. The tests check several behaviours. Showing the window creates Vorn2Load.ini with the
 * defaults, and every way of closing writes the held paths back. Select hands the starter a
 * program, arguments and working folder that follow the checked radio button and the stored paths,
 * while a failed start leaves the window open with one message. Changes made in the modal settings
 * window reach both the next start and the next run.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "launcher/TFMain.h"
#include "testing/LauncherFakes.h"

using namespace vorn;

namespace {

// A missing or unreadable file reads as an empty array, so a comparison with expected bytes simply
// fails.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Values go in unquoted, so a value with blanks at its ends would be read back trimmed by the
// launcher's parser.
void WriteIni(const QString& dir, const QString& vorn2a, const QString& quarn) {
  QFile f(dir + "/Vorn2Load.ini");
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(("[Dir]\nVorn2a=" + vorn2a + "\nQuarn=" + quarn + "\n").toUtf8());
}

// Reads the file back through the launcher's own parser, so the tests compare paths and not the
// bytes of the file.
TLoadPaths IniPaths(const QString& dir) {
  return TLoadIni::Parse(ReadAll(dir + "/Vorn2Load.ini").toStdString());
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// On the indicator: a radio button answers clicks on its circle and text only.
void Check(QRadioButton* b) {
  // The point is given explicitly because mouseClick without a position clicks the widget's
  // centre, which on a wide button can miss both the circle and the text.
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  QVERIFY(b->isChecked());
}

}  // namespace

class TFMainTest : public QObject {
  Q_OBJECT

  FakeStarter starter_;
  FakeDialogs dialogs_;

 private slots:
  // Qt Test calls init before every test function; fresh fakes keep one test's recorded starts,
  // messages, failure text and queued file choices out of the next.
  void init() {
    starter_ = FakeStarter();
    dialogs_ = FakeDialogs();
  }

  // Without a file, the defaults are the launcher folder plus "/Vorn2a" and the bare name quarn.
  void firstStartWritesTheDefaults() {
    QTemporaryDir tmp;
    TFMain w(tmp.path().toStdString(), starter_, dialogs_, FakePath({}));
    // Constructing the window alone writes nothing; the file appears only once the window is
    // shown.
    QVERIFY(!QFile::exists(tmp.filePath("Vorn2Load.ini")));
    w.show();
    // Written before anything is clicked.
    QCOMPARE(ReadAll(tmp.filePath("Vorn2Load.ini")),
             ("[Dir]\nVorn2a=" + tmp.filePath("Vorn2a") + "\nQuarn=quarn\n").toUtf8());
    QCOMPARE(Q(w.Paths().Vorn2aPath), tmp.filePath("Vorn2a"));
    QCOMPARE(w.windowTitle(), QString("Программа выбора типа подключения"));
    QVERIFY(w.findChild<QLabel*>()->text() == "Выберите тип подключения");
    QVERIFY(w.FiveWireButton()->isChecked());
    QVERIFY(!w.ThreeWireButton()->isChecked());
    QVERIFY(dialogs_.Messages.empty());
  }

  // Four ways to end the window: two buttons, the window's close box, and a close of a window that
  // was never shown.
  void everyCloseWritesTheHeldPaths_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "cancel";
    QTest::newRow("close box") << "closebox";
    QTest::newRow("Выбрать") << "select";
    QTest::newRow("closed before ever shown") << "unshown";
  }
  void everyCloseWritesTheHeldPaths() {
    QFETCH(QString, how);
    QTemporaryDir tmp;
    MakeEmptyFile(tmp.filePath("v1/Vorn2a"));
    MakeEmptyFile(tmp.filePath("v2/Vorn2a"));
    WriteIni(tmp.path(), tmp.filePath("v1/Vorn2a"), "/q1/quarn");
    TFMain w(tmp.path().toStdString(), starter_, dialogs_, FakePath({}));
    TLoadPaths expected{tmp.filePath("v1/Vorn2a").toStdString(), "/q1/quarn"};
    // For the unshown case the paths stay as read from the file, so expected keeps the v1 values
    // that WriteIni stored.
    if (how != "unshown") {
      w.show();
      // As the settings window leaves them.
      w.Paths() = {tmp.filePath("v2/Vorn2a").toStdString(), "/q2/quarn"};
      expected = w.Paths();
    }
    if (how == "cancel") QTest::mouseClick(w.CancelButton(), Qt::LeftButton);
    // close() returns true only when the window accepts the close event.
    if (how == "closebox" || how == "unshown") QVERIFY(w.close());
    if (how == "select") QTest::mouseClick(w.SelectButton(), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QVERIFY(w.SettingsSaved());
    QVERIFY(IniPaths(tmp.path()) == expected);
    // The bool converts to 1 for "select" and to 0 otherwise: only Select may start a program, and
    // it starts exactly one.
    QCOMPARE(starter_.Started.size(), size_t(how == "select"));
    QVERIFY(dialogs_.Messages.empty());
  }

  // Program, arguments and working folder are relative to the test folder. For example, the wine
  // row expects program tmp/bin/wine, the single argument tmp/Кварц/quarn.exe and working folder
  // tmp/Кварц. The bare-name row expects tmp/bin/quarn found through the fake PATH, started in
  // tmp/bin.
  void selectStartsTheCheckedProgram_data() {
    QTest::addColumn<bool>("threeWire");
    QTest::addColumn<QString>("quarnPath");  // relative to the test folder unless a bare name
    QTest::addColumn<bool>("wine");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("workingDir");
    QTest::newRow("Пяти проводный")
        << false << "Кварц/quarn" << true << "Ворн/Vorn2a" << QStringList() << "Ворн";
    QTest::newRow("Трех проводный")
        << true << "Кварц/quarn" << true << "Кварц/quarn" << QStringList() << "Кварц";
    QTest::newRow("Трех проводный, Windows program and wine")
        << true << "Кварц/quarn.exe" << true << "bin/wine" << QStringList{"Кварц/quarn.exe"}
        << "Кварц";
    QTest::newRow("Трех проводный, Windows program without wine")
        << true << "Кварц/quarn.exe" << false << "Кварц/quarn.exe" << QStringList() << "Кварц";
    QTest::newRow("Трех проводный, by name from PATH")
        << true << "quarn" << true << "bin/quarn" << QStringList() << "bin";
  }
  void selectStartsTheCheckedProgram() {
    QFETCH(bool, threeWire);
    QFETCH(QString, quarnPath);
    QFETCH(bool, wine);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, workingDir);
    QTemporaryDir tmp;
    for (const char* f :
         {"Ворн/Vorn2a", "Кварц/quarn", "Кварц/quarn.exe", "bin/quarn", "bin/wine"}) {
      MakeEmptyFile(tmp.filePath(f));
    }
    // A value with a slash becomes an absolute path under the test folder, while "quarn" is stored
    // bare so that the launcher has to look it up by name.
    const QString stored = quarnPath.contains('/') ? tmp.filePath(quarnPath) : quarnPath;
    WriteIni(tmp.path(), tmp.filePath("Ворн/Vorn2a"), stored);
    // The fake PATH always knows quarn, but it knows wine only in the rows that ask for it.
    std::map<std::string, std::string> path{{"quarn", tmp.filePath("bin/quarn").toStdString()}};
    if (wine) path["wine"] = tmp.filePath("bin/wine").toStdString();
    TFMain w(tmp.path().toStdString(), starter_, dialogs_, FakePath(path));
    w.show();
    if (threeWire) Check(w.ThreeWireButton());
    QTest::mouseClick(w.SelectButton(), Qt::LeftButton);

    QCOMPARE(starter_.Started.size(), size_t(1));
    const TLaunchCommand& started = starter_.Started.front();
    QCOMPARE(Q(started.Program), tmp.filePath(program));
    QStringList args;
    for (const std::string& a : started.Arguments) args << Q(a);
    // The expected arguments are made absolute in place so they compare with what the starter
    // received.
    for (QString& a : arguments) a = tmp.filePath(a);
    QCOMPARE(args, arguments);
    QCOMPARE(Q(started.WorkingDir), tmp.filePath(workingDir));
    QVERIFY(!w.isVisible());
    QVERIFY(dialogs_.Messages.empty());
  }

  // A refused start reaches the starter once and reports the starter's own text. A missing file or
  // an empty path never reaches the starter, and its reason comes from the launcher.
  void failedStartIsReportedAndTheLauncherStays_data() {
    QTest::addColumn<QString>("vorn2a");
    QTest::addColumn<QString>("failWith");
    QTest::addColumn<int>("starts");
    QTest::addColumn<QString>("reason");
    QTest::newRow("start refused") << "Ворн/Vorn2a"
                                   << "execv: Exec format error" << 1 << "execv: Exec format error";
    QTest::newRow("no such file") << "Ворн/Vorn2a.bak"
                                  << "" << 0 << "файл не найден";
    QTest::newRow("empty path") << ""
                                << "" << 0 << "путь к программе не задан";
  }
  void failedStartIsReportedAndTheLauncherStays() {
    QFETCH(QString, vorn2a);
    QFETCH(QString, failWith);
    QFETCH(int, starts);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    MakeEmptyFile(tmp.filePath("Ворн/Vorn2a"));
    // The empty row stores an empty value, so the message has nothing between the program prefix
    // and the colon.
    const QString stored = vorn2a.isEmpty() ? QString() : tmp.filePath(vorn2a);
    WriteIni(tmp.path(), stored, "quarn");
    // A non-empty FailWith makes the fake starter fail with that text; cleared, the next start
    // succeeds.
    starter_.FailWith = failWith.toStdString();
    TFMain w(tmp.path().toStdString(), starter_, dialogs_, FakePath({}));
    w.show();
    QTest::mouseClick(w.SelectButton(), Qt::LeftButton);

    QCOMPARE(int(starter_.Started.size()), starts);
    QCOMPARE(dialogs_.Messages,
             std::vector<std::string>{
                 ("Не удалось запустить программу " + stored + ": " + reason).toStdString()});
    QVERIFY(w.isVisible());
    // Another try is possible: here the other program.
    starter_.FailWith.clear();
    // The second try switches to the three-wire program with a path that exists, so the start
    // count rises by exactly one and the window hides.
    MakeEmptyFile(tmp.filePath("bin/quarn"));
    w.Paths().QuarnPath = tmp.filePath("bin/quarn").toStdString();
    Check(w.ThreeWireButton());
    QTest::mouseClick(w.SelectButton(), Qt::LeftButton);
    QCOMPARE(int(starter_.Started.size()), starts + 1);
    QCOMPARE(Q(starter_.Started.back().Program), tmp.filePath("bin/quarn"));
    QVERIFY(!w.isVisible());
  }

  void settingsChangeSurvivesTheReturnAndIsWritten() {
    QTemporaryDir tmp;
    MakeEmptyFile(tmp.filePath("old/Vorn2a"));
    MakeEmptyFile(tmp.filePath("Программы/Ворн 2/Vorn2a"));
    MakeEmptyFile(tmp.filePath("Программы/Ворн 2/Ворн.sh"));
    MakeEmptyFile(tmp.filePath("Программы/Кварц/readme.txt"));
    WriteIni(tmp.path(), tmp.filePath("old/Vorn2a"), "/old/quarn.exe");
    const QString chosen = tmp.filePath("Программы/Ворн 2/Ворн.sh");
    const QString refused = tmp.filePath("Программы/Кварц/readme.txt");
    // Answers for the two file dialogs, in order. Vorn2a takes a script that is accepted as it is.
    // Quarn takes a folder file without quarn.exe, which yields the numbered error and leaves
    // QuarnPath at its old value.
    dialogs_.Choices = {chosen.toStdString(), refused.toStdString()};

    TFMain w(tmp.path().toStdString(), starter_, dialogs_, FakePath({}));
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    bool modal = false;
    // The test relies on the settings window running its own modal loop, so the SettingsButton
    // click does not return until the window closes. The zero-delay timer fires inside that loop,
    // records modality and clicks through; being parented to Config, it is dropped with it.
    QTimer::singleShot(0, w.Config(), [&] {
      modal = w.Config()->isVisible() && w.Config()->isModal();
      QTest::mouseClick(w.Config()->ChangeVorn2aButton(), Qt::LeftButton);
      QTest::mouseClick(w.Config()->ChangeQuarnButton(), Qt::LeftButton);
      QTest::mouseClick(w.Config()->CloseButton(), Qt::LeftButton);
    });
    QTest::mouseClick(w.SettingsButton(), Qt::LeftButton);
    QVERIFY(modal);
    QCOMPARE(dialogs_.Messages,
             std::vector<std::string>{
                 ("Ошибка 1: Файла quarn.exe в папке " + refused + " не найдено").toStdString()});
    QVERIFY(starter_.Started.empty());
    // Back in the main window, which becomes active again.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The chosen script is kept as the Vorn2a path, even though its name is not Vorn2a; the start
    // then runs it in its own folder.
    QCOMPARE(Q(w.Paths().Vorn2aPath), chosen);
    QCOMPARE(Q(w.Paths().QuarnPath), QString("/old/quarn.exe"));
    QTest::mouseClick(w.SelectButton(), Qt::LeftButton);
    QCOMPARE(starter_.Started.size(), size_t(1));
    QCOMPARE(Q(starter_.Started.front().Program), chosen);
    QCOMPARE(Q(starter_.Started.front().WorkingDir), tmp.filePath("Программы/Ворн 2"));
    QVERIFY(!w.isVisible());

    // The next run reads what this one wrote.
    TFMain next(tmp.path().toStdString(), starter_, dialogs_, FakePath({}));
    next.show();
    QCOMPARE(Q(next.Paths().Vorn2aPath), chosen);
    QCOMPARE(Q(next.Paths().QuarnPath), QString("/old/quarn.exe"));
  }

  void aFileThatCannotBeWrittenIsReported() {
    QTemporaryDir tmp;
    // The folder does not exist, so the write attempted on show fails and is reported once.
    const QString dir = tmp.filePath("gone");
    TFMain w(dir.toStdString(), starter_, dialogs_, FakePath({}));
    w.show();
    QCOMPARE(dialogs_.Messages.size(), size_t(1));
    QVERIFY(QString::fromStdString(dialogs_.Messages[0])
                .startsWith("Не удалось записать файл " + dir + "/Vorn2Load.ini: "));
    // The defaults are still held and usable.
    QCOMPARE(Q(w.Paths().QuarnPath), QString("quarn"));
    // Closing tries the write again and reports a second failure; SettingsSaved stays false.
    w.close();
    QCOMPARE(dialogs_.Messages.size(), size_t(2));
    QVERIFY(!w.SettingsSaved());
  }
};

// QTEST_MAIN creates a full QApplication, which the widget tests need.
QTEST_MAIN(TFMainTest)
#include "TFMain_qtest.moc"
