// vorn2ctl report and export on a device downloaded from the simulator; the
// exports are read back by Debian's Python csv and json modules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "common/CodePage.h"
#include "testing/SessionWorld.h"

namespace vorn {
namespace {

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test starts from a fresh `SessionWorld` into which `SetUp` has downloaded device 12345 at
// depth 5, together with its parameter archive.
class ReportCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.start.ok());
    DownloadOptions o = w.Options(5);
    o.readParamArchive = true;
    ASSERT_EQ(w.session.Download(o, w.request).serial, "12345");
  }
  // Runs `vorn2ctl` through the shell, with stdout and stderr both sent to `ctl.out`. As a result,
  // `output` holds both streams, and the return value is the exit code taken from `system`'s wait
  // status.
  int Ctl(const std::string& args) {
    const std::string cmd = std::string(VORN2CTL_PATH) + " --home " + w.home.string() + " " + args +
                            " > " + (w.home / "ctl.out").string() + " 2>&1";
    const int rc = std::system(cmd.c_str());
    output = ReadAll(w.home / "ctl.out");
    return WEXITSTATUS(rc);
  }
  // Fails the test when the script exits non-zero, and returns everything it printed on either
  // stream.
  std::string Python(const std::string& script) {
    std::ofstream(w.home / "check.py") << script;
    const std::string cmd = "/usr/bin/python3 " + (w.home / "check.py").string() + " > " +
                            (w.home / "py.out").string() + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadAll(w.home / "py.out");
    return ReadAll(w.home / "py.out");
  }
  SessionWorld w;
  std::string output;
};

TEST_F(ReportCliTest, ExportReadsBackAsCsvAndJson) {
  const std::string csv = (w.home / "d1.csv").string();
  const std::string json = (w.home / "d1.json").string();
  ASSERT_EQ(Ctl("export --serial 12345 --table d1 --format csv -o " + csv), 0) << output;
  ASSERT_EQ(Ctl("export --serial 12345 --table d1 --format json -o " + json), 0) << output;
  // The script checks that the CSV and JSON exports have the same number of rows, and more than
  // zero. It also checks that every date parses as ISO and that P is null or a float. It prints
  // the serial, P's unit, the first CSV column and whether the CSV's `P(МПа)` text equals Python's
  // text for the JSON value.
  const std::string out = Python(R"(
import csv, json, datetime
rows = list(csv.DictReader(open(')" +
                                 csv + R"(', encoding='utf-8')))
doc = json.load(open(')" + json + R"(', encoding='utf-8'))
assert len(rows) == len(doc['rows']) > 0, (len(rows), len(doc['rows']))
for r in doc['rows']:
    datetime.date.fromisoformat(r['Дата'])
    assert r['P'] is None or isinstance(r['P'], float), r
units = {c['name']: c['unit'] for c in doc['columns']}
print(doc['device']['serial'], units['P'], list(rows[0])[0], rows[0]['P(МПа)'] == str(doc['rows'][0]['P']))
)");
  EXPECT_EQ(out, "12345 МПа Дата True\n");

  // Without `-o` the JSON goes to stdout, where the name of the stored table appears.
  EXPECT_EQ(Ctl("export --serial 12345 --table params --format json"), 0) << output;
  EXPECT_NE(output.find("\"table\": \"V123450A.dbf\""), std::string::npos) << output;
  // Unknown devices and tables are refused.
  EXPECT_EQ(Ctl("export --serial 999 --table d1 --format csv"), 1);
  EXPECT_EQ(Ctl("export --serial 12345 --table x9 --format csv"), 2);
}

TEST_F(ReportCliTest, ReportTxtWithDayAndContractPeriods) {
  const std::string txt = (w.home / "r.txt").string();
  ASSERT_EQ(Ctl("report --serial 12345 --channels 1 --archive d --from 01.03.2026 --to "
                "31.03.2026 --format txt -o " +
                txt),
            0)
      << output;
  // The text report is stored in CP1251 with CRLF line ends, so it is converted before searching.
  const std::string text = Cp1251ToUtf8(ReadAll(txt));
  EXPECT_NE(text.find(" Печать архива канала 1 с 01.03.2026 по 31.03.2026\r\n"), std::string::npos);
  EXPECT_EQ(text.find("канала 2"), std::string::npos);
  EXPECT_NE(text.find("\r\nИтог:      "), std::string::npos);

  ASSERT_EQ(Ctl("report --serial 12345 --contract month --date 31.01.2026 --format txt -o " + txt),
            0)
      << output;
  EXPECT_NE(Cp1251ToUtf8(ReadAll(txt)).find("часов 31.01.2026 По "), std::string::npos);
  // 31.02 is not a real date, so it is refused as a usage error with the program's error 27.
  EXPECT_EQ(Ctl("report --serial 12345 --contract month --date 31.02.2026 --format txt -o " + txt),
            2);
  EXPECT_NE(output.find("Ошибка 27: Неправильное значение даты"), std::string::npos) << output;
}

}  // namespace
}  // namespace vorn
