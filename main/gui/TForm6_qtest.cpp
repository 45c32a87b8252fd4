#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "main/gui/TForm1.h"
#include "main/gui/TForm6.h"
#include "testing/TempDir.h"

using vorn::TForm1;
using vorn::TForm6;

class TForm6Test : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheDescriptionLineByLine() {
    TForm6 w;
    QCOMPARE(w.windowTitle(), QString("Hастройка прибора"));
    QCOMPARE(w.PrintButton()->text(), QString("Печать настройки"));
    QCOMPARE(w.ExitButton()->text(), QString("Выход"));
    QVERIFY(w.Memo()->font().fixedPitch() || w.Memo()->font().family() == "Courier New");
    const std::vector<std::string> lines{"", "Прибор:             Ворн-2", "Канал  1:   ГАЗ (СУ)",
                                         std::string(72, '-')};
    w.LoadLines(lines);
    QCOMPARE(w.Lines().size(), 4);
    QCOMPARE(w.Lines().at(1), QString("Прибор:             Ворн-2"));
    QCOMPARE(w.Lines().at(0), QString());
    // Loading again replaces the text.
    w.LoadLines({"x"});
    QCOMPARE(w.Lines(), QStringList{"x"});
  }

  void TheCommandSitsInTheDeviceMenuAndTheCommandBar() {
    vorn::TempDir home;
    TForm1 form1(home.path.string());
    TForm6 w;
    w.Attach(form1);
    QAction* item = form1.findChild<QAction*>("deviceSettingsAction");
    QVERIFY(item);
    QVERIFY(form1.DeviceMenu()->actions().contains(item));
    const QList<QAction*> bar = form1.CommandBar()->actions();
    const int button = bar.indexOf(form1.findChild<QAction*>("deviceSettingsButton"));
    const int download = bar.indexOf(form1.findChild<QAction*>("downloadButton"));
    QVERIFY(button > download);
    QCOMPARE(bar.at(button)->toolTip(), QString("Настройка прибора"));
    // Without the device session there is nothing to describe.
    QVERIFY(!w.N5Click());
  }
};

QTEST_MAIN(TForm6Test)
#include "TForm6_qtest.moc"
