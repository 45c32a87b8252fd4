/*
 * Checks ReportRun against a gas device downloaded from the simulator, including its parameter
 * archive. Each test starts from a daily job for March 2026 that writes files named V12345_new
 * into the world's temporary folder. The tests cover the ".txt" contents, the Word and Excel files
 * with their progress steps, the contract labels and the printed pages.
 */
#include "main/session/ReportRun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/CodePage.h"
#include "main/archive/ArchiveView.h"
#include "testing/SessionWorld.h"

namespace vorn {
namespace {

// A gas device downloaded from the simulator, then reported.
class ReportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.start.ok());
    DownloadOptions o = w.Options(3);
    o.readParamArchive = true;
    const DownloadOutcome out = w.session.Download(o, w.request);
    ASSERT_EQ(out.abort, AbortCode::None);
    ASSERT_EQ(out.serial, "12345");
    job.pr.BeginDate = EncodeDate(2026, 3, 1);
    job.pr.EndDate = EncodeDate(2026, 3, 31);
    job.pr.Kind = ArchivePeriod::Daily;
    job.pr.SetFileName("V12345_new");
    job.typeText = "Суточные архивы";
    job.today = EncodeDate(2026, 3, 15);
    job.directory = w.dir.path.string();
    job.settingsLines = {"Описание настройки"};
  }
  SessionWorld w;
  ReportRun run{w.ini, w.current, w.session.Snapshot()};
  ReportJob job;
};

TEST_F(ReportRunTest, TxtHoldsSettingsTablesAndHistory) {
  const DevImage& obj = w.session.Snapshot().Settings();
  int channel = 0;
  // Takes the first of channels 1 to 4 whose medium falls in the gas family, and leaves 0 when
  // none does.
  for (int ch = 1; ch <= 4 && !channel; ++ch) {
    if (ArchiveView::FamilyOf(DeviceKind::Gas, static_cast<char>(obj.MediumOf(ch)))) channel = ch;
  }
  ASSERT_NE(channel, 0);
  job.pr.ChannelOn[channel - 1] = true;
  job.pr.Target = ReportTarget::TextFile;
  ASSERT_TRUE(run.Output(job).ok());
  // The file is read as raw bytes and converted from CP1251, so the Cyrillic text and the "\r\n"
  // line ends can be compared directly.
  std::ifstream in(w.dir.path / "V12345_new.txt", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::string text = Cp1251ToUtf8(bytes);
  // rfind at position 0 is a prefix test: the settings lines must open the file.
  EXPECT_EQ(text.rfind("Описание настройки\r\n", 0), 0u);
  EXPECT_NE(text.find(" Печать архива канала " + std::to_string(channel) +
                      " с 01.03.2026 по 31.03.2026\r\n"),
            std::string::npos);
  // Days of the download are rows of the table, summed in the totals line.
  EXPECT_NE(text.find("\r\n14.03.2026 "), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nИтог:      "), std::string::npos);
  EXPECT_NE(text.find("\r\nКонтрактные значения\r\n  Текущие значения\r\n"), std::string::npos);
  EXPECT_NE(text.find("История удержаний за период:с 01.03.2026 по 31.03.2026"), std::string::npos);
  EXPECT_TRUE(run.Messages().empty()) << run.Messages()[0];
}

TEST_F(ReportRunTest, WordAndExcelFilesWithProgress) {
  job.pr.ChannelOn = {true, true, true, true};
  std::vector<std::string> steps;
  ReportProgress p;
  p.begin = [&](const std::string& c) { steps.push_back(c); };
  p.step = [&](const std::string& s, int pct) { steps.push_back(s + " " + std::to_string(pct)); };
  job.pr.Target = ReportTarget::Word;
  // No end callback is set, so only the caption and the steps are recorded. All four channels are
  // on, so the 30 and 60 steps are expected.
  ASSERT_TRUE(run.Output(job, p).ok());
  EXPECT_TRUE(std::filesystem::file_size(w.dir.path / "V12345_new.docx") > 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"Создание отчета в MS Word", "Запись настроек 0",
                                             "Запись архива 30", "Редактирование таблицы 60",
                                             "Добавление архива параметров 90", " 100"}));
  job.pr.Target = ReportTarget::Excel;
  // A folder that does not exist makes the Excel write fail, and the test checks the exact error
  // code and text.
  job.directory = (w.dir.path / "missing").string();
  const ReportStatus st = run.Output(job, p);
  EXPECT_EQ(st.code, ReportError::Excel);
  EXPECT_EQ(st.text, "Ошибка73: Ощибка вывода данных в Excel ");
}

TEST_F(ReportRunTest, ContractLabelsFollowTheImageHour) {
  job.reportMode = true;
  const int hour = run.ContractHour();
  job.pr.BeginDate = job.pr.EndDate = EncodeDate(2026, 3, 1);
  EXPECT_EQ(run.FirstLabel(job), "C  " + std::to_string(hour) + "-00 часов 01.03.2026");
  // At hour 0 the period ends at 23-00 the same day; otherwise it ends one hour earlier on the
  // next day. For example, hour 10 gives "По 9-00 часов 02.03.2026".
  EXPECT_EQ(run.SecondLabel(job), hour == 0
                                      ? "По 23-00 часов 01.03.2026"
                                      : "По " + std::to_string(hour - 1) + "-00 часов 02.03.2026");
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

// The printed form: the same text as the ".txt", indented, under headers
// naming the device of the settings image.
TEST_F(ReportRunTest, PrintPagesCarryTheTextUnderDeviceHeaders) {
  job.pr.ChannelOn = {true, true, true, true};
  job.pr.Target = ReportTarget::Printer;
  const TDateTime now = EncodeDate(2026, 3, 15) + EncodeTime(12, 30, 0);
  const std::vector<PrintPage> pages = run.PrintPages(job, now);
  const std::vector<std::string> text = run.FullText(job);
  ASSERT_FALSE(pages.empty());
  const DevImage& img = w.session.Snapshot().Settings();
  ASSERT_FALSE(img.Owner().empty());
  const std::vector<std::string>& first = pages[0].lines;
  EXPECT_EQ(first[2],
            "              15.03.2026 12:30:00 Вл-ц:" + img.Owner() + " Объект:" + img.Object());
  EXPECT_NE(first[3].find(" Зав.№:" + img.SerialNumber() + " "), std::string::npos) << first[3];
  EXPECT_EQ(first[4].rfind("              Начало работы:", 0), 0u);
  // The start is followed by exactly ten characters, the width of a dd.mm.yyyy date.
  EXPECT_EQ(first[4].size(), std::string("              Начало работы:").size() + 10);
  size_t body = 0;
  for (const PrintPage& p : pages) body += p.lines.size() - 6;
  EXPECT_EQ(body, text.size());
  EXPECT_EQ(first[6], "              " + text[0]);
}

}  // namespace
}  // namespace vorn
