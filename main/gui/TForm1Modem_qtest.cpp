// The main window's modem commands and its polling list: the "Модем" menu
// and the dial and hang-up buttons follow the connection window's link
// type; the polling list runs the main window's download over a scripted
// modem line.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "main/gui/QtEventPump.h"
#include "main/gui/TFListInterrogation.h"
#include "main/gui/TForm1.h"
#include "main/gui/TForm7.h"
#include "testing/FakeClock.h"
#include "testing/FakeSerialLine.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

using namespace vorn;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string Written(const FakeSerialLine& line) {
  return std::string(line.Written().begin(), line.Written().end());
}

// The main window with its connection and polling-list windows, on a
// serial line whose far end a test scripts.
struct Rig {
  QTemporaryDir tmp;
  RecordingDialogs dialogs;
  RecordingTransferView view;
  QtEventPump pump;
  FakeClock clock{EncodeDate(2025, 3, 15) + EncodeTime(12, 0, 0)};
  Host host{clock, pump, dialogs, view};
  FakeSerialLine line{clock};
  std::unique_ptr<DeviceSession> session;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<TForm7> connection;
  std::unique_ptr<TFListInterrogation> polling;

  Rig() {
    session = std::make_unique<DeviceSession>(host, (tmp.path() + "/Vorn2a").toStdString());
    form = std::make_unique<TForm1>(*session);
    DirectPortSettings s;
    s.OpenTransport = [this](std::string*) { return line.Open(); };
    form->DevLink()->SetPortSettings(s);
    connection = std::make_unique<TForm7>(*form->Session());
    form->SetConnectionWindow(connection.get());
    polling = std::make_unique<TFListInterrogation>(*form->Session(), connection->Request());
    form->SetPollingListWindow(polling.get());
  }
  ~Rig() {
    form->SetPollingListWindow(nullptr);
    polling.reset();
    form->SetConnectionWindow(nullptr);
    connection.reset();
  }
  // The user chooses a link type in the connection window.
  void ChooseLink(int type) {
    connection->show();
    connection->LinkButton(type)->click();
  }
};

QStringList Texts(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << a->text();
  return out;
}

}  // namespace

class TForm1ModemTest : public QObject {
  Q_OBJECT

 private slots:
  void menusAndHints() {
    Rig r;
    QCOMPARE(Texts(r.form->menuBar()->actions()).mid(0, 3),
             QStringList({"Прибор", "Модем", "Архивы"}));
    QCOMPARE(Texts(r.form->ModemMenu()->actions()), QStringList({"Соединиться", "Отключиться"}));
    QVERIFY(r.form->DeviceMenu()->actions().contains(r.form->PollingListAction()));
    QCOMPARE(r.form->PollingListAction()->text(), QString("Список опрашиваемых приборов"));
    QVERIFY(r.form->PollingListAction()->isVisible());
    QCOMPARE(r.form->DialButton()->toolTip(), QString("Дозвониться до удаленного модема"));
    QCOMPARE(r.form->HangUpButton()->toolTip(), QString("Прекратить связь с удаленным модемом"));
    // Without the window the item is not offered.
    r.form->SetPollingListWindow(nullptr);
    QVERIFY(!r.form->PollingListAction()->isVisible());
  }

  void modemControlsFollowTheConnectionWindow() {
    Rig r;
    // Each control alone, so that one left behind is seen.
    auto visible = [&] {
      return QList<bool>{r.form->ModemMenu()->menuAction()->isVisible(),
                         r.form->DialButton()->isVisible(), r.form->HangUpButton()->isVisible()};
    };
    const QList<bool> shown = {true, true, true}, hidden = {false, false, false};
    QCOMPARE(visible(), hidden);
    struct Step {
      int linkType;  // 0: "Отмена", -1: "Применить"
      QList<bool> expected;
    };
    const Step steps[] = {{2, shown}, {3, hidden}, {2, shown},  {0, hidden},
                          {2, shown}, {-1, shown}, {1, hidden}, {0, shown}};
    for (const Step& s : steps) {
      if (s.linkType > 0) {
        r.ChooseLink(s.linkType);
      } else {
        (s.linkType == 0 ? r.connection->CancelButton() : r.connection->ApplyButton())->click();
      }
      QCOMPARE(visible(), s.expected);
    }
    // A connection window that starts with the modem chosen shows them at once.
    r.form->SetConnectionWindow(nullptr);
    QCOMPARE(visible(), hidden);
    TForm7 again(*r.form->Session());
    r.form->SetConnectionWindow(&again);
    QCOMPARE(visible(), shown);
    r.form->SetConnectionWindow(r.connection.get());
  }

  void hangUpEndsTheCallOnlyOverTheModem() {
    struct Case {
      int linkType;
      bool hungUp;
    };
    for (const Case& c : {Case{1, false}, Case{2, true}}) {
      Rig r;
      QVERIFY(r.form->DevLink()->OpenLink());
      r.ChooseLink(c.linkType);
      r.line.ClearWritten();
      r.form->HangUpButton()->trigger();
      QCOMPARE(Written(r.line) == "+++ATH\r", c.hungUp);
      QCOMPARE(r.form->StatusText(), c.hungUp ? QString("Прибор не выбран Связь разорвана")
                                              : QString("Прибор не выбран"));
    }
    // "Отключиться" of the menu is the same command.
    Rig r;
    r.ChooseLink(2);
    QVERIFY(r.form->DevLink()->OpenLink());
    r.form->ModemHangUpAction()->trigger();
    QVERIFY(Written(r.line).find("ATH\r") != std::string::npos);
    QVERIFY(r.form->StatusText().endsWith(" Связь разорвана"));
  }

  void theMenuItemOpensThePollingListMaximised() {
    Rig r;
    bool shown = false, maximised = false;
    QTimer::singleShot(0, r.polling.get(), [&] {
      shown = r.polling->isVisible();
      maximised = r.polling->isMaximized();
      r.polling->CancelButton()->click();
    });
    r.form->PollingListAction()->trigger();
    QVERIFY(shown);
    QVERIFY(maximised);
    QVERIFY(!r.polling->isVisible());
  }

  // Over the modem each poll dials the entry's number through the main
  // window's download; a modem that does not connect leaves "Не опрошен".
  void aModemPollDialsEachEntry() {
    Rig r;
    r.ChooseLink(2);
    r.connection->ApplyButton()->click();
    std::string command;
    r.line.SetResponder([&](uint8_t b) {
      if (b != '\r') {
        command.push_back(static_cast<char>(b));
        return;
      }
      if (command.rfind("ATD", 0) == 0) {
        const std::string reply = "\r\nNO CARRIER\r\n";
        r.line.Feed(std::vector<uint8_t>(reply.begin(), reply.end()), 5000);
      }
      command.clear();
    });
    r.polling->FormShow();
    r.polling->show();
    PollingList& list = r.polling->List();
    QVERIFY(list.Add("0000", "Склад", "88003").ok());
    QVERIFY(list.Add("4321", "Котельная", "88004").ok());
    r.polling->Rebuild();
    r.polling->PollButton(PollMode::FromStart)->click();

    const std::string sent = Written(r.line);
    const size_t first = sent.find("ATD88003\r");
    QVERIFY2(first != std::string::npos, sent.c_str());
    QVERIFY(sent.find("ATD88004\r", first) != std::string::npos);
    QTableWidget* g = r.polling->Grid();
    QCOMPARE(g->item(0, TFListInterrogation::ColStatus)->text(), QString("Не опрошен"));
    QCOMPARE(g->item(1, TFListInterrogation::ColStatus)->text(), QString("Не опрошен"));
    QCOMPARE(r.polling->StatusLine()->text(), QString("Опрос окончен"));
    // Unattended: no box for the failed connection; each download hangs up
    // and says the poll is over.
    QVERIFY2(r.dialogs.calls.empty(), r.dialogs.calls.empty() ? "" : r.dialogs.Last().text.c_str());
    QCOMPARE(r.form->StatusText().count(" Опрос завершен"), 2);
    QCOMPARE(r.form->StatusText().count(" Связь разорвана"), 2);
    // The poll is over first, then the call is hung up.
    QVERIFY2(r.form->StatusText().endsWith(" Опрос завершен Связь разорвана"),
             qPrintable(r.form->StatusText()));
    QVERIFY(sent.find("ATH\r", first) < sent.find("ATD88004\r"));
    QVERIFY(!r.form->Session()->Fields().BatchPolling);
    // The connection window shows the number the dialler was given.
    r.connection->show();
    QVERIFY(r.connection->UsePhoneBox()->isChecked());
    QCOMPARE(r.connection->PhoneEdit()->text(), QString("88004"));
    QCOMPARE(Q(r.form->Session()->DialNumber()), QString("88004"));
  }
};

QTEST_MAIN(TForm1ModemTest)
#include "TForm1Modem_qtest.moc"
