// vorn2ctl monitor against vorn2sim on a pseudo-terminal (the direct link)
// and against a shared data file written here (the RS-485 link); then
// vorn2ctl trends reads back what the monitor wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "common/Bytes.h"
#include "common/StampedRecordFile.h"
#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

// Runs vorn2ctl monitor against the simulator on a pseudo-terminal and against a stamped-record
// file written here, then checks the printed lines, the trend files on disk and what the trends
// and graph commands read back. Home gives each test a fresh temporary home that is removed when
// the test ends; Run puts the program path and --home in front of the arguments. The shared-file
// test needs a download first, because the monitor and graph commands use that device's saved
// settings.
struct Home {
  fs::path dir =
      fs::temp_directory_path() / ("vorn_monitor_cli_" + std::to_string(std::random_device{}()));
  Home() { fs::create_directories(dir); }
  ~Home() { fs::remove_all(dir); }
  int Run(std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), {VORN2CTL_PATH, "--home", dir.string()});
    return RunProgram(args, out, err, 120000);
  }
  // Counts records by size alone at 57 bytes each, so a short trailing fragment adds nothing; a
  // missing folder counts as zero.
  size_t TrendRecords() const {
    size_t n = 0;
    const fs::path d = dir / "Data" / "Trends" / "V2_12345";
    if (!fs::exists(d)) return 0;
    for (const auto& e : fs::directory_iterator(d)) n += fs::file_size(e.path()) / 57;
    return n;
  }
};

// getline keeps a last line that has no newline, and a trailing newline adds no empty entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

TEST(MonitorCli, DirectLinkPrintsAcceptedRecordsAndWritesTrends) {
  SimProcess sim;
  // Every third answer has no temperature: refused, neither printed nor written.
  ASSERT_TRUE(sim.Start({"--scenario", "gas", "--invalid-temperature-every", "3"})) << sim.Error();
  Home home;
  std::string out, err;
  ASSERT_EQ(
      home.Run({"monitor", "--port", sim.Link(), "--count", "4", "--interval", "1"}, &out, &err), 0)
      << err;
  const std::vector<std::string> lines = Lines(out);
  // Exactly four lines are expected for --count 4, even though every third answer is refused.
  ASSERT_EQ(lines.size(), 4u) << out;
  int withValues = 0;
  for (const std::string& l : lines) {
    EXPECT_NE(l.find(" channel "), std::string::npos) << l;
    if (l.find(" T=") != std::string::npos) {
      ++withValues;
      EXPECT_NE(l.find("град.C"), std::string::npos) << l;
      EXPECT_NE(l.find(" P="), std::string::npos) << l;
    }
  }
  EXPECT_GE(withValues, 2);  // the liquid channel has no monitor values
  // One trend record for each printed line.
  EXPECT_EQ(home.TrendRecords(), 4u);

  ASSERT_EQ(home.Run({"trends", "--serial", "12345", "--from", "01.01.2000", "--to", "31.12.2099",
                      "--format", "json"},
                     &out, &err),
            0)
      << err;
  // The JSON key carries the unit next to the column name.
  EXPECT_NE(out.find("\"T(град.C)\""), std::string::npos) << out;
  EXPECT_NE(err.find("records"), std::string::npos);
}

TEST(MonitorCli, DownloadedDeviceOverASharedFileAndItsGraph) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--scenario", "gas"})) << sim.Error();
  Home home;
  std::string out, err;
  // The device's settings image comes from one download.
  ASSERT_EQ(
      home.Run({"download", "--port", sim.Link(), "--depth", "1", "--kinds", "d1"}, &out, &err), 0)
      << err;
  sim.Stop();
  // The daily archive of channel 1 as a workbook with a chart of two columns.
  const std::string xlsx = (home.dir / "g.xlsx").string();
  ASSERT_EQ(
      home.Run({"graph", "--serial", "12345", "--table", "d1", "--columns", "P,T", "-o", xlsx},
               &out, &err),
      0)
      << err;
  std::string py;
  ASSERT_EQ(
      RunProgram({"/usr/bin/python3", "-c",
                  "import sys,openpyxl; ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]; "
                  "c=ws._charts[0]; print(type(c).__name__, len(c.series), ws['B1'].value)",
                  xlsx},
                 &py, &err),
      0)
      << err;
  // The script prints the chart class, the number of series and header cell B1; P with its unit
  // sits in B1, the second column.
  EXPECT_EQ(py, "LineChart 2 P(МПа)\n");
  // Asking for a .png output must fail with exit code 2.
  EXPECT_EQ(home.Run({"graph", "--serial", "12345", "--table", "d1", "--columns", "P", "-o",
                      (home.dir / "g.png").string()},
                     &out, &err),
            2);
  StampedRecord e;
  e.Stamp = 46000.5;
  e.Address = 12;
  e.Record[0] = 0xC9;
  e.Record[4] = 0x00;  // channel 1
  PutF32(&e.Record[7], 3.0f);
  // 283.15 at offset 11 is expected to print as T=10.00 град.C (283.15 − 273.15), and 3.0 at
  // offset 7 as P=0.29420.
  PutF32(&e.Record[11], 283.15f);
  StampedRecord other = e;
  other.Address = 3;
  // Only the address and the temperature differ, so a 10.00 in the output shows that the
  // address-12 entry was read.
  PutF32(&other.Record[11], 50.0f);
  const std::string shared = (home.dir / "TavloData.list").string();
  // The address-3 entry is written first, so reading the first entry in the file would give the
  // wrong one.
  ASSERT_EQ(ReplaceStampedRecords(shared, {other, e}), StampedFileStatus::Ok);
  // The entry of address 12, not the first one (address 3).
  ASSERT_EQ(home.Run({"monitor", "--rs485", "12", "--serial", "12345", "--shared-file", shared,
                      "--count", "1", "--interval", "1"},
                     &out, &err),
            0)
      << err;
  EXPECT_NE(out.find("channel 1 T=10.00 град.C P=0.29420 МПа"), std::string::npos) << out;
  EXPECT_EQ(home.TrendRecords(), 1u);
  // With the file gone, the next monitor run must exit with 1 and name the missing path in
  // Ошибка87.
  fs::remove(shared);
  EXPECT_EQ(home.Run({"monitor", "--rs485", "12", "--serial", "12345", "--shared-file", shared,
                      "--count", "1"},
                     &out, &err),
            1);
  EXPECT_NE(err.find("Ошибка87: Не могу найти файл:" + shared), std::string::npos) << err;
}

}  // namespace
}  // namespace vorn::e2e
