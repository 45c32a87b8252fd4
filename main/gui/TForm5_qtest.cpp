/*
 * Qt Test checks for the progress dialog: showing it resets the bar but keeps the caller's texts
 * and leaves it non-modal, values above 100 clamp, and Escape leaves it open while close() hides
 * it.
 */
#include <QTest>

#include "main/gui/TForm5.h"

using vorn::TForm5;

class TForm5Test : public QObject {
  Q_OBJECT

 private slots:
  void showingStartsTheBarAtZero() {
    TForm5 w;
    w.setWindowTitle("Создание отчета в MS Word");
    w.SetStatusText("Запись архива");
    w.SetPercentText("60%");
    w.SetProgress(60);
    QCOMPARE(w.Progress(), 60);
    w.show();
    // show() from code is not spontaneous, so the 60 set before it drops to 0.
    QCOMPARE(w.Progress(), 0);
    // Texts are the caller's and stay.
    QCOMPARE(w.StatusText(), QString("Запись архива"));
    QCOMPARE(w.PercentText(), QString("60%"));
    QVERIFY(!w.isModal());
    w.SetProgress(130);
    QCOMPARE(w.Progress(), 100);
  }

  // Only the export that showed it closes it.
  void escapeDoesNotCloseIt() {
    TForm5 w;
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    w.close();
    QVERIFY(!w.isVisible());
  }
};

QTEST_MAIN(TForm5Test)
#include "TForm5_qtest.moc"
