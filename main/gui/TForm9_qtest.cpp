/*
 * Exercises the directory window through its public handlers and accessors against throwaway
 * folder trees. It covers which directory opens, walking and choosing, cancelling, adding and
 * deleting folders, placement over a modal caller and the frame flags. Modal cases queue their
 * clicks with a zero-delay single-shot timer so they run inside Execute's event loop, then check
 * the result after it returns. Entries and Pick read and set the list through DirList, so the
 * checks rely on item texts being bare folder names plus "..".
 */
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "main/gui/TForm9.h"

using vorn::TForm9;

class TForm9Test : public QObject {
  Q_OBJECT

  static QStringList Entries(const TForm9& w) {
    QStringList out;
    for (int i = 0; i < w.DirList()->count(); ++i) out << w.DirList()->item(i)->text();
    return out;
  }
  // Selects the one item whose text equals name exactly; a missing or repeated entry fails with
  // the name as message, and QVERIFY2 inside a helper returns from the helper only.
  static void Pick(TForm9& w, const QString& name) {
    const auto items = w.DirList()->findItems(name, Qt::MatchExactly);
    QVERIFY2(items.size() == 1, qPrintable(name));
    w.DirList()->setCurrentItem(items.first());
  }

 private slots:
  // Each case builds a fresh window with the temporary root as program directory: a trailing slash
  // is dropped, a path under missing folders opens the deepest existing parent, and an empty
  // ChosenDir opens the program directory.
  void opensOnTheCallersDirectory() {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("Reports/b");
    QDir(tmp.path()).mkpath("Reports/A");
    QDir(tmp.path()).mkpath("other");
    // A plain file beside the folders, so the listing check below shows that files are left out.
    QFile(tmp.filePath("Reports/file.txt")).open(QIODevice::WriteOnly);
    struct Case {
      QString passed, opened;
    };
    const Case cases[] = {
        {tmp.filePath("Reports") + "/", tmp.filePath("Reports")},
        {tmp.filePath("Reports/gone/deeper/"), tmp.filePath("Reports")},  // nearest existing
        {"", tmp.path()},                                                 // program directory
    };
    for (const Case& c : cases) {
      TForm9 w(tmp.path().toStdString());
      w.ChosenDir = c.passed.toStdString();
      // FormShow is called directly, without showing the window, so only the opening logic runs.
      w.FormShow();
      QCOMPARE(w.Directory(), QDir::cleanPath(c.opened));
    }
    TForm9 w(tmp.path().toStdString());
    w.ChosenDir = tmp.filePath("Reports").toStdString();
    w.FormShow();
    // Folders only, sorted without regard to case, ".." first.
    QCOMPARE(Entries(w), QStringList({"..", "A", "b"}));
  }

  // Double-clicks enter Data, then Dev, then ".." climbs back to Data; the select click inside the
  // loop ends Execute with kChosen and ChosenDir set to that directory plus a trailing slash.
  void walkAndChoose() {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("Data/Dev");
    TForm9 w(tmp.path().toStdString());
    w.ChosenDir = tmp.path().toStdString();
    int result = 0;
    QString afterUp;
    // The zero-delay timer fires only once Execute has started its modal loop, so the clicks reach
    // a running dialog.
    QTimer::singleShot(0, &w, [&] {
      Pick(w, "Data");
      w.DirListDblClick();
      Pick(w, "Dev");
      w.DirListDblClick();
      Pick(w, "..");
      w.DirListDblClick();
      afterUp = w.Directory();
      QTest::mouseClick(w.SelectButton(), Qt::LeftButton);
    });
    result = w.Execute();
    QCOMPARE(afterUp, tmp.filePath("Data"));
    QCOMPARE(result, TForm9::kChosen);
    QCOMPARE(QString::fromStdString(w.ChosenDir), tmp.filePath("Data") + "/");
  }

  // Walking into x and then cancelling must leave ChosenDir exactly as the caller set it, trailing
  // slash included.
  void cancelKeepsTheChosenDirectory() {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("x");
    TForm9 w(tmp.path().toStdString());
    const std::string before = tmp.path().toStdString() + "/";
    w.ChosenDir = before;
    QTimer::singleShot(0, &w, [&] {
      Pick(w, "x");
      w.DirListDblClick();
      QTest::mouseClick(w.CancelButton(), Qt::LeftButton);
    });
    QCOMPARE(w.Execute(), TForm9::kCancelled);
    QCOMPARE(w.ChosenDir, before);
  }

  // Both slash kinds and an empty name are refused; the Cyrillic and plain names are created and
  // listed.
  void addRefusesSlashesAndRefreshes() {
    QTemporaryDir tmp;
    TForm9 w(tmp.path().toStdString());
    w.ChosenDir = tmp.path().toStdString();
    w.FormShow();
    struct Case {
      QString name;
      bool created;
    };
    const Case cases[] = {
        {"Отчеты", true}, {"a\\b", false}, {"a/b", false}, {"", false}, {"new", true},
    };
    for (const Case& c : cases) {
      // A folder made behind the window's back shows after any "Добавить".
      const QString outside = "outside_" + QString::number(&c - cases);
      QDir(tmp.path()).mkdir(outside);
      w.NameEdit()->setText(c.name);
      QTest::mouseClick(w.AddButton(), Qt::LeftButton);
      if (!c.name.isEmpty()) QCOMPARE(QDir(tmp.path()).exists(c.name), c.created);
      QVERIFY2(Entries(w).contains(outside), qPrintable(c.name));
      if (c.created) QVERIFY(Entries(w).contains(c.name));
    }
    // Neither a parent "a" from "a/b" nor an entry literally named a\b may exist afterwards.
    QVERIFY(!QDir(tmp.path()).exists("a"));
    QVERIFY(!QFile::exists(tmp.filePath("a\\b")));
  }

  // A folder holding a subfolder and one holding a file both survive Delete; only the empty one is
  // removed from disk and from the list.
  void deleteRemovesOnlyEmptyFolders() {
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath("empty");
    QDir(tmp.path()).mkpath("full/inner");
    QDir(tmp.path()).mkpath("withfile");
    QFile f(tmp.filePath("withfile/report.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    TForm9 w(tmp.path().toStdString());
    w.ChosenDir = tmp.path().toStdString();
    w.FormShow();
    struct Case {
      QString name;
      bool gone;
    };
    for (const Case& c : {Case{"full", false}, Case{"withfile", false}, Case{"empty", true}}) {
      Pick(w, c.name);
      QTest::mouseClick(w.DeleteButton(), Qt::LeftButton);
      // The disk and the list must both agree with the expected outcome.
      QCOMPARE(!QDir(tmp.path()).exists(c.name), c.gone);
      QCOMPARE(!Entries(w).contains(c.name), c.gone);
    }
    QVERIFY(QFile::exists(tmp.filePath("withfile/report.txt")));
    QVERIFY(QDir(tmp.filePath("full/inner")).exists());
    // No message window of any kind came up.
    QVERIFY(QApplication::topLevelWidgets().size() == 1);
    // ".." is never removed.
    Pick(w, "..");
    // Delete on ".." must leave the temporary root itself in place.
    QTest::mouseClick(w.DeleteButton(), Qt::LeftButton);
    QVERIFY(QDir(tmp.path()).exists());
  }

  // Created once without a parent, it opens over whichever modal window
  // asked for it (the report builder), not in the middle of the screen.
  void centredOnItsCaller() {
    QTemporaryDir tmp;
    QDialog caller;
    caller.setModal(true);
    // The caller sits at a known place; the dialog's centre must land within 8 pixels (Manhattan)
    // of the caller's, about 650,500 for this geometry.
    caller.setGeometry(300, 250, 700, 500);
    caller.show();
    TForm9 w(tmp.path().toStdString());
    QPoint centre;
    QTimer::singleShot(0, &w, [&] {
      // Read inside the modal loop, after the dialog has been placed on screen.
      centre = w.geometry().center();
      w.CancelButton()->click();
    });
    QCOMPARE(w.Execute(), TForm9::kCancelled);
    QVERIFY2((centre - caller.geometry().center()).manhattanLength() <= 8,
             qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
  }

  // Constructed without being shown: the constructor alone must clear the close hint and set the
  // title.
  void noFrameButtons() {
    TForm9 w("/");
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(w.windowTitle(), QString("Работа с директориями"));
  }
};

// QTEST_MAIN supplies main with an application object, which the widgets and the top-level count
// need.
QTEST_MAIN(TForm9Test)
#include "TForm9_qtest.moc"
