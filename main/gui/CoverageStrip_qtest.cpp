/*
 * Checks the order in which CellOf picks a cell's kind, then writes a small daily table. ShowTable
 * must trim it to the depth, classify and label each day, paint, and end empty for a file that
 * does not exist.
 */
#include "main/gui/CoverageStrip.h"

#include <QTest>

#include "main/archive/ArchiveTableWriter.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

using namespace vorn;

class CoverageStripTest : public QObject {
  Q_OBJECT

 private slots:
  void cellOfADay() {
    struct Case {
      DayCoverage d;
      CoverageStrip::Cell want;
    };
    const Case cases[] = {
        {{0, 24, 0, 0, 0}, CoverageStrip::Cell::Stored},
        {{0, 0, 0, 0, 24}, CoverageStrip::Cell::Missing},
        {{0, 20, 1, 0, 3}, CoverageStrip::Cell::Partial},  // a hole outweighs an erased hour
        {{0, 23, 1, 0, 0}, CoverageStrip::Cell::Erased},
        {{0, 0, 0, 1, 0}, CoverageStrip::Cell::Zero},
        {{0, 0, 1, 0, 0}, CoverageStrip::Cell::Erased},
    };
    for (const Case& c : cases) QCOMPARE(int(CoverageStrip::CellOf(c.d)), int(c.want));
  }

  // A daily table with the 3rd missing and the 5th erased, shown over a
  // depth of 6 days before its last day (the 6th).
  void showsTheDepthUpToTheLastStoredDay() {
    TempDir dir;
    const auto data = dir.path / "Data";
    QVERIFY(EnsureTemplates(dir.path, data / "Dev").ok());
    QVERIFY(PrepareDeviceTables(data, dir.path, "77", DeviceKind::Gas, {'V', 0, 0, 0}).ok());
    FakeClock clock;
    NullEventPump pump;
    RecordingDialogs dialogs;
    RecordingTransferView view;
    Host host{clock, pump, dialogs, view};
    {
      ArchiveTableWriter w(host, data, "77", true);
      // Day 3 is never written so it stays missing. Day 5 gets only NPIT, which the test expects
      // to read back as an erased day.
      for (int day : {1, 2, 4, 5, 6}) {
        ArchiveRecord r;
        if (day == 5) {
          r.NPIT = 240;
        } else {
          r.P = 0.5;
          r.VC = day;
        }
        QVERIFY(w.Write({1, ArchivePeriod::Daily, EncodeDate(2026, 3, day), 0}, r).ok());
      }
    }
    CoverageStrip strip;
    strip.resize(140, 14);
    strip.ShowTable(ArchiveTablePath(DeviceTableDir(data, "77"), "77", 1, ArchivePeriod::Daily),
                    ArchivePeriod::Daily, 10, 6);
    const auto& days = strip.Days();
    // A depth of 6 before the last day, 6 March, starts at 28 February and gives seven cells.
    // Days[0] (28.02) and days[3] (03.03) have no record and days[5] is 5 March.
    QCOMPARE(int(days.size()), 7);  // 28.02 .. 06.03
    QCOMPARE(days.front().day, EncodeDate(2026, 2, 28));
    QCOMPARE(int(CoverageStrip::CellOf(days[0])), int(CoverageStrip::Cell::Missing));
    QCOMPARE(int(CoverageStrip::CellOf(days[3])), int(CoverageStrip::Cell::Missing));
    QCOMPARE(int(CoverageStrip::CellOf(days[5])), int(CoverageStrip::Cell::Erased));
    QCOMPARE(int(CoverageStrip::CellOf(days[6])), int(CoverageStrip::Cell::Stored));
    QCOMPARE(strip.CellText(3),
             QString("03.03.2026: 0 записей, 0 пустых, 0 нулевых, 1 отсутствуют"));
    // Lets pending events run before the widget is grabbed.
    QTest::qWait(1);
    strip.grab();  // paints without a crash at any width

    // A file that does not exist must empty the strip, so any index then gives an empty tooltip
    // text.
    strip.ShowTable(dir.path / "none.dbf", ArchivePeriod::Daily, 10, 6);
    QVERIFY(strip.Days().empty());
    QVERIFY(strip.CellText(0).isEmpty());
  }
};

QTEST_MAIN(CoverageStripTest)
#include "CoverageStrip_qtest.moc"
