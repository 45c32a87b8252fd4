// The parameter-archive window rebuilt from a device's parameter-change
// table.
#include <QDir>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>

#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/ParamRecord.h"
#include "main/gui/TFArhParam.h"
#include "testing/ImageBuilder.h"
#include "testing/RecordingDialogs.h"

using namespace vorn;

namespace {

// Packs two decimal digits into one byte, high digit in the upper nibble: 30 becomes 0x30.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) * 16 + v % 10); }

// Builds a 16-byte record from three leading bytes and a BCD time stamp; the checks below read it
// back as 12:30 on day.03.2009.
std::array<uint8_t, 16> Record(uint8_t b0, uint8_t b1, uint8_t b2, int day) {
  std::array<uint8_t, 16> r{};
  r[0] = b0;
  r[1] = b1;
  r[2] = b2;
  r[3] = Bcd(30);
  r[4] = Bcd(12);
  r[5] = Bcd(day);
  r[6] = Bcd(3);
  r[7] = Bcd(9);
  return r;
}

// Creates a table with the parameter-table schema and appends one record per row, setting the
// seven text fields in order.
void Store(const QString& path, const std::vector<std::array<std::string, 7>>& rows) {
  QVERIFY(DbfTable::Create(path.toStdString(), ParamTableSchema()).ok());
  DbfTable t;
  QVERIFY(t.Open(path.toStdString()).ok());
  static const char* names[7] = {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"};
  for (const auto& f : rows) {
    DbfRecord rec = t.NewRecord();
    for (int i = 0; i < 7; ++i) QVERIFY(rec.SetText(names[i], f[i]).ok());
    QVERIFY(t.Append(rec).ok());
  }
}

}  // namespace

class TFArhParamTest : public QObject {
  Q_OBJECT

 private slots:
  void rebuildsTheListFromTheTable() {
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/V123450A.dbf";
    ImageBuilder image('-');
    image.Medium(1, 'V');
    auto baro = Record('P', 0xFF, 'P', 7);
    const float nv = 745.5f, pv = 740.0f;
    // Bytes 8 to 15 carry the two float values as raw bytes; the description must show them as
    // 745.5 and 740 mm Hg.
    std::memcpy(&baro[8], &nv, 4);
    std::memcpy(&baro[12], &pv, 4);
    auto hold = Record('H', 0, 'E', 8);
    // With this last byte the decoder is expected to name channel №2, as checked below.
    hold[15] = 0x10;
    auto reset = Record('D', 'T', 0, 9);
    std::array<std::string, 7> damaged = ParamRecord::Decode(reset.data(), image.Bytes()).fields;
    // An impossible date in the stored row makes loading report the parameter-archive time error
    // and leave that row's date column empty.
    damaged[3] = "99.99.2009 12:30";
    Store(path, {ParamRecord::Decode(baro.data(), image.Bytes()).fields,
                 ParamRecord::Decode(hold.data(), image.Bytes()).fields, damaged});

    RecordingDialogs dialogs;
    TFArhParam w;
    w.SetDialogs(&dialogs);
    // The path is captured by reference and asked for at each show, so the file rewritten below is
    // read again.
    w.SetTableSource([&] { return std::filesystem::path(path.toStdString()); });
    w.show();
    QCOMPARE(w.windowTitle(), QString("Архив параметров"));
    QTableWidget* g = w.Grid();
    QCOMPARE(g->columnCount(), 5);
    QStringList header;
    for (int c = 0; c < 5; ++c) header << g->horizontalHeaderItem(c)->text();
    QCOMPARE(header, (QStringList{"Дата", "Время", "Код", "Тип записи", "Описание"}));
    // Three rows, including the one with the damaged date.
    QCOMPARE(g->rowCount(), 3);
    QCOMPARE(g->item(0, 0)->text(), QString("07.03.2009"));
    QCOMPARE(g->item(0, 1)->text(), QString("12:30"));
    QCOMPARE(g->item(0, 2)->text(), QString("1"));
    QCOMPARE(g->item(0, 4)->text(),
             QString("изменение барометрического давления  Новое зн. пар.: 745.5 мм рт.ст. Зн. "
                     "пар. до коррекции: 740 мм рт.ст."));
    QCOMPARE(g->item(1, 4)->text(), QString("Канал №2 включение режима удержания"));
    QCOMPARE(g->item(2, 0)->text(), QString());
    QCOMPARE(g->item(2, 2)->text(), QString("4"));
    QCOMPARE(dialogs.Texts(),
             std::vector<std::string>{"Ошибка34: Неправильное время архива параметров"});

    // A screenshot is saved only when VORN_SHOT_DIR is set.
    const QByteArray shots = qgetenv("VORN_SHOT_DIR");
    if (!shots.isEmpty()) {
      QDir().mkpath(shots);
      w.grab().save(QString(shots) + "/arhparam.png");
    }

    // Shown again after the table changed: rebuilt, not appended.
    w.hide();
    // After a hide, the file is replaced by a one-row table and the dialogs are cleared. A row
    // count of 1 on the next show proves the grid is rebuilt rather than appended, and that no old
    // message is repeated.
    QVERIFY(QFile::remove(path));
    Store(path, {ParamRecord::Decode(reset.data(), image.Bytes()).fields});
    dialogs.Clear();
    w.show();
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(g->item(0, 3)->text(), QString(" Запись о сбросе итоговых значений вычислителя:"));
    QVERIFY(dialogs.calls.empty());

    // The close button must hide the window.
    w.CloseButton()->click();
    QVERIFY(!w.isVisible());
  }

  // ShowReadRows uses the reading header, whose third column is "№ Типа", and shows the date
  // without zero padding.
  void showsRowsAsTheyWereRead() {
    ImageBuilder image('-');
    auto hold = Record('H', 0, 'D', 8);
    hold[15] = 0x20;
    std::vector<ParamRow> rows{ParamRecord::Decode(hold.data(), image.Bytes())};
    TFArhParam w;
    w.ShowReadRows(rows);
    QTableWidget* g = w.Grid();
    QCOMPARE(g->horizontalHeaderItem(2)->text(), QString("№ Типа"));
    QCOMPARE(g->rowCount(), 1);
    // As the device gives it while reading; the table keeps "08.03.2009".
    QCOMPARE(g->item(0, 0)->text(), QString("8.3.2009"));
    QCOMPARE(g->item(0, 1)->text(), QString("12:30"));
    QCOMPARE(g->item(0, 2)->text(), QString("7"));
    QCOMPARE(g->item(0, 4)->text(), QString("Канал №3 выключение режима удержания"));
  }

  // A table that cannot be opened still gives the five-column header, but no rows and no message.
  void noTableNoRows() {
    RecordingDialogs dialogs;
    TFArhParam w;
    w.SetDialogs(&dialogs);
    w.SetTableSource([] { return std::filesystem::path("/nonexistent/V10A.dbf"); });
    w.show();
    QCOMPARE(w.Grid()->rowCount(), 0);
    QCOMPARE(w.Grid()->columnCount(), 5);
    QVERIFY(dialogs.calls.empty());
  }
};

QTEST_MAIN(TFArhParamTest)
#include "TFArhParam_qtest.moc"
