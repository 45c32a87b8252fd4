/*
 * Tests of how the main window starts and ends, each built through Vorn2aWindows over a fresh
 * temporary home directory. The settings file is checked byte by byte against a buffer made with
 * PutStr and PutInt, once as the first start writes it and once as a normal exit leaves it. Other
 * tests cover a folder already locked by another holder, settings kept across two runs, an
 * unreadable settings path, the first values of the date selectors, the current directory after
 * showing, the about box and the exit command.
 */
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/FolderLock.h"
#include "main/gui/Vorn2aWindows.h"

using namespace vorn;

namespace {

// An unopenable file gives an empty array, so a missing settings file fails the byte comparison
// instead of stopping the test.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Writes a length-prefixed string: one byte holding the low byte of the size, then the bytes. For
// example "ab" at offset 12 sets byte 12 to 2 and bytes 13 and 14 to 'a' and 'b'. The caller must
// leave room for the string inside the buffer.
void PutStr(QByteArray& b, int off, const QByteArray& s) {
  b[off] = static_cast<char>(s.size());
  for (int i = 0; i < s.size(); ++i) b[off + 1 + i] = s[i];
}

// Little-endian, four bytes: 60 at offset 8 gives bytes 60, 0, 0, 0 at offsets 8 to 11.
void PutInt(QByteArray& b, int off, int v) {
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The file as the first start writes it: four directories, zeros elsewhere.
QByteArray FirstStart(const QByteArray& prog) {
  QByteArray b(51924, '\0');
  PutStr(b, 12, prog + "/Data/");
  PutStr(b, 263, prog + "/Report/");
  PutStr(b, 514, prog + "/Data/Dev/");
  PutStr(b, 1016, prog + "/");
  return b;
}

}  // namespace

class TForm1Test : public QObject {
  Q_OBJECT

 private slots:
  void firstStartThenNormalExit() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString home = tmp.path() + "/Vorn2a";
    const QString ini = home + "/Vorn2a.ini";
    {
      // Constructing the windows already writes the file and the three directories, before any
      // window is shown.
      Vorn2aWindows w(home.toStdString());
      QCOMPARE(ReadAll(ini), FirstStart(home.toUtf8()));
      for (const char* sub : {"Data", "Data/Dev", "Report"}) {
        QVERIFY2(QDir(home + "/" + sub).exists(), sub);
      }
      QVERIFY(w.Form1->StartupMessages().isEmpty());
      w.Form1->show();
      w.Form1->close();
    }
    // Read after the scope ends, so it holds what the windows wrote when they were destroyed.
    const QByteArray saved = ReadAll(ini);
    QCOMPARE(saved.size(), 51924);
    QByteArray expected = FirstStart(home.toUtf8());
    // What a normal exit adds over the first-start bytes, each at the offset the test checks;
    // every other byte must still match the first start.
    PutInt(expected, 8, 60);
    PutStr(expected, 765, "1");
    PutInt(expected, 51868, 1);
    expected[51872] = 1;
    expected[51874] = 1;
    expected[51877] = 1;
    PutInt(expected, 51880, 1);
    for (int ch = 0; ch < 4; ++ch) {
      // Four channels, two flag bytes each, in steps of three bytes.
      expected[51884 + ch * 3] = 1;
      expected[51885 + ch * 3] = 1;
    }
    expected[51896] = 1;
    expected[51897] = 1;
    expected[51899] = 1;
    PutInt(expected, 51904, 50);
    PutInt(expected, 51908, 59);
    QCOMPARE(saved, expected);
  }

  // A moved installation keeps its stored directories; changes made in
  // memory during the run reach the file at exit.
  // While another program writes the folder, a second one only shows it and
  // leaves that program's unfinished files alone.
  void secondProgramOnAFolderOpensReadOnly() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString home = tmp.path() + "/Vorn2a";
    { Vorn2aWindows first(home.toStdString()); }  // an ordinary first start
    // A temporary file like the one a writer leaves while it is at work.
    const QString writing = home + "/Data/Dev/ListInterrogation.list.tmp";
    QFile(writing).open(QIODevice::WriteOnly);
    FolderLock other;
    // The test process holds the lock itself, so the next start finds the folder taken.
    QCOMPARE(other.TryAcquire(home.toStdString()).result, FolderLock::Result::Taken);
    {
      Vorn2aWindows w(home.toStdString());
      QVERIFY(w.Form1->ReadOnly());
      // The expected text is built with this process's id, because the lock holder is this same
      // process.
      const QString busy = QString::fromStdString(
          FolderLock::BusyText(home.toStdString(), static_cast<long>(::getpid())));
      QVERIFY2(w.Form1->StartupMessages().join("\n").contains(busy),
               qPrintable(w.Form1->StartupMessages().join("\n")));
      // Every command that writes the folder is switched off, while opening and choosing a device
      // stay usable.
      for (QAction* a : {w.Form1->DownloadAction(), w.Form1->ConnectAction(),
                         w.Form1->DeleteAllAction(), w.Form1->PollingListAction()}) {
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
      }
      QVERIFY(w.Form1->OpenAction()->isEnabled());
      QVERIFY(w.Form1->ChooseDeviceAction()->isEnabled());
      QVERIFY(QFile::exists(writing));
    }
    // Once the lock is released, a new start takes the folder, writes normally and removes the
    // leftover file.
    other.Release();
    Vorn2aWindows again(home.toStdString());
    QVERIFY(!again.Form1->ReadOnly());
    QVERIFY(again.Form1->DownloadAction()->isEnabled());
    QVERIFY(!QFile::exists(writing));  // nobody writes it now: tidied away
  }

  void storedSettingsSurviveARun() {
    QTemporaryDir tmp;
    const QString home = tmp.path();
    {
      Vorn2aWindows w(home.toStdString());
      QVERIFY(w.session->Ini().SetDataDir("/elsewhere/Data/"));
      // An empty report directory is not kept: the next run reads back the default under the home
      // directory.
      QVERIFY(w.session->Ini().SetReportDir(""));
      w.session->Ini().SetComPortNo(7);
    }
    {
      Vorn2aWindows w(home.toStdString());
      QCOMPARE(w.session->Ini().DataDir(), std::string("/elsewhere/Data/"));
      QCOMPARE(w.session->Ini().ReportDir(), (home + "/Report/").toStdString());
      QCOMPARE(w.session->Ini().ComPortNo(), 7);
    }
  }

  // Something unreadable where the settings belong is left alone.
  void unreadableSettingsAreNotReplaced() {
    QTemporaryDir tmp;
    const QString home = tmp.path();
    // A directory with the settings file's name, so reading it must fail.
    QVERIFY(QDir(home).mkpath("Vorn2a.ini/inside"));
    {
      Vorn2aWindows w(home.toStdString());
      QVERIFY(!w.Form1->StartupMessages().isEmpty());
      QVERIFY(w.Form1->StartupMessages().first().startsWith("Ошибка чтения файла настроек"));
      // The run goes on with defaults.
      QCOMPARE(w.session->Ini().ComPortNo(), 1);
      QCOMPARE(w.session->Ini().DataDir(), (home + "/Data/").toStdString());
      // The messages are shown once the window is up.
      QStringList shown;
      // Polled every millisecond; each time the message window is up, its text is recorded and
      // "next" pressed, so both startup messages pass through one by one.
      std::function<void()> answer = [&] {
        if (!w.FError->isVisible()) return;
        shown << w.FError->Memo()->toPlainText().trimmed();
        w.FError->NextButton()->click();
      };
      QTimer clicker;
      QObject::connect(&clicker, &QTimer::timeout, answer);
      clicker.start(1);
      w.Form1->show();
      // Spins the event loop until two messages have been seen or the wait runs out.
      QTRY_COMPARE(shown.size(), 2);
      QVERIFY(shown.at(0).startsWith("Ошибка чтения файла настроек"));
      QCOMPARE(w.FError->windowTitle(), QString("Сообщение"));
    }
    // The directory standing in for the file is still there, not overwritten.
    QVERIFY(QFileInfo(home + "/Vorn2a.ini").isDir());
  }

  void creationFillsSelectorsAndPickers() {
    QTemporaryDir tmp;
    Vorn2aWindows w(tmp.path().toStdString());
    const QDate today = QDate::currentDate();
    QCOMPARE(w.Form1->YearSelector()->currentText(), QString::number(today.year()));
    QCOMPARE(w.Form1->MonthSelector()->count(), 12);
    QCOMPARE(w.Form1->MonthSelector()->currentText(), QString::number(today.month()));
    QCOMPARE(w.Form1->DaySelector()->count(), 31);
    QCOMPARE(w.Form1->DaySelector()->currentText(), QString::number(today.day()));
    QCOMPARE(w.Form1->FromPicker()->date(), today);
    QCOMPARE(w.Form1->ToPicker()->date(), today);
    QCOMPARE(w.Form1->FromPicker()->displayFormat(), QString("dd.MM.yyyy"));
    QCOMPARE(QLocale().decimalPoint(), QString("."));
    // The session starts with a fixed begin date and a zero end date, whatever today is.
    QCOMPARE(w.session->Dates().BeginDate, EncodeDate(2000, 1, 1));
    QCOMPARE(w.session->Dates().EndDate, 0.0);
  }

  void showMakesTheProgramDirectoryCurrent() {
    QTemporaryDir tmp;
    const QString before = QDir::currentPath();
    Vorn2aWindows w(tmp.path().toStdString());
    w.Form1->show();
    QCOMPARE(QDir::currentPath(), QDir(tmp.path()).canonicalPath());
    // Put back, so that the tests that follow run in the same directory.
    QDir::setCurrent(before);
  }

  void aboutBoxHasFourLines() {
    QTemporaryDir tmp;
    Vorn2aWindows w(tmp.path().toStdString());
    QString caption, memo;
    // Runs inside the modal loop that the about command opens, reads the box and closes it so that
    // trigger returns.
    QTimer::singleShot(0, [&] {
      caption = w.FError->windowTitle();
      memo = w.FError->Memo()->toPlainText();
      w.FError->NextButton()->click();
    });
    w.Form1->AboutAction()->trigger();
    QCOMPARE(caption, QString("О программе"));
    const QStringList lines = memo.split('\n');
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.first(), QString());
    // The first line of the about text is empty and each of the other three has text.
    for (int i = 1; i < 4; ++i) QVERIFY(!lines.at(i).isEmpty());
  }

  void exitClosesTheMainWindow() {
    QTemporaryDir tmp;
    Vorn2aWindows w(tmp.path().toStdString());
    w.Form1->show();
    QVERIFY(w.Form1->isVisible());
    w.Form1->ExitAction()->trigger();
    QVERIFY(!w.Form1->isVisible());
  }
};

QTEST_MAIN(TForm1Test)
#include "TForm1_qtest.moc"
