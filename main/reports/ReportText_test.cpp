/*
 * Tests ReportText and ReportPeriod against worked grids and dates. It covers cell padding and
 * cutting, the totals rules, the text and Word layouts of one table, and the headings and sheets
 * that BuildReportText produces with a recording grid callback. It also covers the contract, label
 * and archive period arithmetic. The shared kGas grid has one "*****" row and one empty cell, so
 * one of its columns exercises each totals rule.
 */
#include "main/reports/ReportText.h"

#include <gtest/gtest.h>

#include "main/reports/ReportPeriod.h"

namespace vorn {
namespace {

// Worked totals of kGas: P averages 0.5 and 0.7 over its two valid cells to 0.6. T averages 10 and
// 20 to 15, because the empty cell is left out. Vр sums 100 and 50.25 to 150.25, skipping "*****".
// НП sums 0, 1.5 and 0 to 1.5.
const GridCells kGas = {
    {"Дата", "P(МПа)", "T(гр.С)", "Vр(м3)", "НП(час)"},
    {"01.03.2021", "0.5", "10", "100", "0"},
    {"02.03.2021", "*****", "20", "*****", "1.5"},
    {"03.03.2021", "0.7", "", "50.25", "0"},
};

TEST(ReportTextTest, CellsArePaddedAndCut) {
  EXPECT_EQ(ReportText::Cell("01.03.2021", 10), "01.03.2021");
  // Width counts characters, not bytes: the Cyrillic "т" takes one of the seven places, so only
  // the closing parenthesis is cut.
  EXPECT_EQ(ReportText::Cell("VP(т.м3)", 7), "VP(т.м3");
  EXPECT_EQ(ReportText::Cell("", 7), "       ");
  EXPECT_EQ(ReportText::Cell("Дата", 10), "Дата      ");
}

TEST(ReportTextTest, Totals) {
  struct Case {
    const char* name;
    GridCells cells;
    ArchivePeriod kind;
    std::vector<std::string> expected;
  };
  // The third case has no valid cell in its P column and still totals 0, since the divisor is one.
  // The dash grid gives a single total for its one column after the first. In the last case "t"
  // sums 1+3 to 4 while "T" averages them to 2, because only the upper-case letter selects
  // averaging.
  const Case cases[] = {
      // P and T average over valid cells; "*****" and empty cells left out.
      {"gas", kGas, ArchivePeriod::Daily, {"0.6", "15", "150.25", "1.5"}},
      {"hour column counts rows",
       {{"Дата", "Час", "Vр(м3)"}, {"01.03.2021", "10", "1"}, {"01.03.2021", "11", "2"}},
       ArchivePeriod::Hourly,
       {"2", "3"}},
      {"column without valid cells divides by one",
       {{"Дата", "P(МПа)", "Vс(м3)"}, {"01.03.2021", "*****", "*****"}},
       ArchivePeriod::Monthly,
       {"0", "0"}},
      {"no-table grid of dashes", {{"-", "-"}, {"-", "-"}}, ArchivePeriod::Daily, {"0"}},
      {"title T but lower-case t sums",
       {{"Дата", "t", "T"}, {"x", "1", "1"}, {"y", "3", "3"}},
       ArchivePeriod::Daily,
       {"4", "2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReportText::Totals(c.cells, c.kind).texts, c.expected) << c.name;
  }
}

// In the hourly tab column 1 counts data rows instead of summing hours: 24 rows give 24, where
// summing 0..23 would give 276.
TEST(ReportTextTest, HourlyTableOf24RowsTotals24Hours) {
  GridCells g = {{"Дата", "Час", "Vр(м3)"}};
  for (int h = 0; h < 24; ++h) g.push_back({"01.03.2021", std::to_string(h), "1"});
  const GridTotals t = ReportText::Totals(g, ArchivePeriod::Hourly);
  EXPECT_EQ(t.texts[0], "24");
  EXPECT_EQ(t.texts[1], "24");
}

TEST(ReportTextTest, TextTableLayout) {
  const std::vector<std::string> lines =
      ReportText::WriteGridTable(kGas, ReportMode::Text, ArchivePeriod::Daily);
  const std::string title = "Дата      |P(МПа) |T(гр.С)|Vр(м3) |НП(час)|";
  // 43 characters: the date cell with its separator (11), plus four 7-character cells, each with
  // its separator (32).
  const std::string dash(43, '-');
  // The totals block repeats the title row with the date title blanked, and puts "Итог:" in the
  // date column.
  const std::vector<std::string> expected = {
      " ",
      dash,
      title,
      dash,
      "01.03.2021 0.5     10      100     0       ",
      "02.03.2021 *****   20      *****   1.5     ",
      "03.03.2021 0.7             50.25   0       ",
      dash,
      "          |P(МПа) |T(гр.С)|Vр(м3) |НП(час)|",
      dash,
      "Итог:      0.6     15      150.25  1.5     ",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ReportTextTest, WordTableLayout) {
  const std::vector<std::string> lines =
      ReportText::WriteGridTable(kGas, ReportMode::Word, ArchivePeriod::Daily);
  // The Word form has no dash rules. Its totals title row starts with "_" in place of the date
  // title, and "Итог:" is not padded to the date width.
  const std::vector<std::string> expected = {
      " ",
      "Дата      #P(МПа) #T(гр.С)#Vр(м3) #НП(час)|",
      "01.03.2021#0.5    #10     #100    #0       ",
      "02.03.2021#*****  #20     #*****  #1.5     ",
      "03.03.2021#0.7    #       #50.25  #0       ",
      "_         #P(МПа) #T(гр.С)#Vр(м3) #НП(час)|",
      "Итог:#0.6    #15     #150.25 #1.5     ",
  };
  EXPECT_EQ(lines, expected);
}

TEST(ReportTextTest, BuildReportTextHeadingsAndSettings) {
  TPrData pr;
  pr.BeginDate = EncodeDate(2021, 3, 1);
  pr.EndDate = EncodeDate(2021, 3, 31);
  pr.ChannelOn = {false, true, false, false};
  pr.Kind = ArchivePeriod::Daily;
  pr.Target = ReportTarget::TextFile;
  ReportTextRequest req;
  req.typeText = "Суточные архивы";
  req.today = EncodeDate(2021, 4, 2);
  req.settingsLines = {"Настройка 1", "Настройка 2"};
  std::vector<std::string> asked;
  // The callback records the channel, the period letter, "s" or "l" for the short or long prefix,
  // and both dates, so the test can check what BuildReportText asked for.
  req.grid = [&](int ch, ArchivePeriod kind, bool shortPrefix, TDateTime b, TDateTime e) {
    asked.push_back(std::to_string(ch) + PeriodLetter(kind) + (shortPrefix ? "s" : "l") +
                    FormatDate(b) + FormatDate(e));
    return kGas;
  };
  ReportTextResult r = ReportText::BuildReportText(pr, req, ReportMode::Text);
  ASSERT_GE(r.lines.size(), 7u);
  EXPECT_EQ(r.lines[0], "Настройка 1");
  EXPECT_EQ(r.lines[2], " ");
  EXPECT_EQ(r.lines[4], " Печать архива канала 2 с 01.03.2021 по 31.03.2021");
  EXPECT_EQ(r.lines[5], " Архив напечатан 02.04.2021");
  EXPECT_EQ(r.lines[6], " Суточные архивы");
  EXPECT_EQ(r.lines.back().rfind("Итог:      0.6", 0), 0u);
  // Only channel 2 is on, so the grid is asked for once; the text form asks for the short prefix
  // and the Word form below the long one.
  EXPECT_EQ(asked, std::vector<std::string>{"2ds01.03.202131.03.2021"});

  // Contract report heading; no settings in the Word form; long prefix.
  req.reportMode = true;
  req.typeText = "Отчет за сутки по часам";
  req.firstLabel = ReportPeriod::FirstLabel(10, pr.BeginDate);
  req.secondLabel = ReportPeriod::SecondLabel(10, pr.BeginDate);
  pr.Target = ReportTarget::Word;
  asked.clear();
  r = ReportText::BuildReportText(pr, req, ReportMode::Word);
  // No settings lines come before the Word heading. The contract heading joins both period labels:
  // for contract hour 10 it runs from 10-00 on the first day to 9-00 on the next.
  EXPECT_EQ(r.lines[2],
            " Печать отчета канала 2 C  10-00 часов 01.03.2021 По 9-00 часов 02.03.2021");
  EXPECT_EQ(asked[0][2], 'l');

  pr.ChannelOn = {true, false, false, true};
  pr.Target = ReportTarget::Excel;
  r = ReportText::BuildReportText(pr, req, ReportMode::Excel);
  // The Excel form has one sheet per channel that is on, named by channel number, each with its
  // own totals. texts[2] is the Vр total of kGas.
  ASSERT_EQ(r.sheets.size(), 2u);
  EXPECT_EQ(r.sheets[0].name, "Канал1");
  EXPECT_EQ(r.sheets[1].name, "Канал4");
  EXPECT_EQ(r.sheets[1].totals.texts[2], "150.25");
}

struct PeriodCase {
  const char* name;
  ArchivePeriod kind;
  const char* day;
  const char* month;
  const char* year;
  const char* begin;
  const char* end;
};

TEST(ReportPeriodTest, ContractPeriods) {
  // Daily contract periods start on the given day and end in the following month, crossing the
  // year end when needed. 31 January 2021 ends on 28 February, and 1 February 2020 ends on the
  // leap day. The hourly case covers one day.
  const PeriodCase cases[] = {
      {"month, day 31 of January", ArchivePeriod::Daily, "31", "1", "2021", "31.01.2021",
       "28.02.2021"},
      {"month over the year end", ArchivePeriod::Daily, "25", "12", "2020", "25.12.2020",
       "24.01.2021"},
      {"month from the first", ArchivePeriod::Daily, "1", "2", "2020", "01.02.2020", "29.02.2020"},
      {"following month as long as the day", ArchivePeriod::Daily, "30", "3", "2021", "30.03.2021",
       "29.04.2021"},
      {"day report", ArchivePeriod::Hourly, "1", "3", "2021", "01.03.2021", "01.03.2021"},
  };
  for (const PeriodCase& c : cases) {
    ContractPeriod p =
        ReportPeriod::ComputeContractPeriod(c.kind, c.day, c.month, c.year, EncodeDate(2024, 6, 1));
    ASSERT_TRUE(p.ok) << c.name;
    EXPECT_EQ(FormatDate(p.range.begin), c.begin) << c.name;
    EXPECT_EQ(FormatDate(p.range.end), c.end) << c.name;
  }
  // An empty year of the day report is this year; bad dates are refused.
  ContractPeriod p = ReportPeriod::ComputeContractPeriod(ArchivePeriod::Hourly, "5", "6", "",
                                                         EncodeDate(2024, 6, 1));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(FormatDate(p.range.begin), "05.06.2024");
  // Each bad input gets the same message: 31 February, a non-numeric day, month 13, and an empty
  // year, which the day report above took as the current year.
  for (auto [d, m, y] :
       {std::tuple{"31", "2", "2021"}, {"x", "1", "2021"}, {"1", "13", "2021"}, {"1", "1", ""}}) {
    ContractPeriod bad =
        ReportPeriod::ComputeContractPeriod(ArchivePeriod::Daily, d, m, y, EncodeDate(2024, 6, 1));
    EXPECT_FALSE(bad.ok) << d << "." << m << "." << y;
    EXPECT_EQ(bad.message, "Ошибка 27: Неправильное значение даты");
  }
}

TEST(ReportPeriodTest, Labels) {
  const TDateTime d = EncodeDate(2021, 3, 1);
  EXPECT_EQ(ReportPeriod::FirstLabel(10, d), "C  10-00 часов 01.03.2021");
  // The second label falls one hour before the contract hour on the next day. For example, 23 on
  // 31 December gives 22-00 on 1 January of the next year. Contract hour 0 instead stays on the
  // given date at 23-00.
  EXPECT_EQ(ReportPeriod::SecondLabel(10, d), "По 9-00 часов 02.03.2021");
  EXPECT_EQ(ReportPeriod::SecondLabel(1, d), "По 0-00 часов 02.03.2021");
  EXPECT_EQ(ReportPeriod::SecondLabel(23, EncodeDate(2021, 12, 31)), "По 22-00 часов 01.01.2022");
  // Contract hour 0: the period ends at 23-00 of its own last day.
  EXPECT_EQ(ReportPeriod::FirstLabel(0, d), "C  0-00 часов 01.03.2021");
  EXPECT_EQ(ReportPeriod::SecondLabel(0, EncodeDate(2021, 2, 28)), "По 23-00 часов 28.02.2021");
}

TEST(ReportPeriodTest, ArchivePeriods) {
  auto text = [](std::optional<ReportRange> r) {
    return r ? FormatDate(r->begin) + "-" + FormatDate(r->end) : std::string("none");
  };
  // Monthly archives span the whole year, daily ones the month (29 days in February 2020), and
  // hourly ones a single day. 29 February 2021 is not a date, so it gives no range.
  EXPECT_EQ(text(ReportPeriod::ArchiveDates(ArchivePeriod::Monthly, 2020, 5, 5)),
            "01.01.2020-31.12.2020");
  EXPECT_EQ(text(ReportPeriod::ArchiveDates(ArchivePeriod::Daily, 2020, 2, 5)),
            "01.02.2020-29.02.2020");
  EXPECT_EQ(text(ReportPeriod::ArchiveDates(ArchivePeriod::Hourly, 2021, 2, 28)),
            "28.02.2021-28.02.2021");
  EXPECT_EQ(text(ReportPeriod::ArchiveDates(ArchivePeriod::Hourly, 2021, 2, 29)), "none");
  EXPECT_EQ(ReportPeriod::DaysOffered(2020, 2), 29);
  EXPECT_EQ(ReportPeriod::DaysOffered(2021, 12), 31);
  // The current month runs from its first day to today's date; the previous month of a January is
  // December of the year before.
  EXPECT_EQ(text(ReportPeriod::CurrentMonth(EncodeDate(2021, 3, 15) + 0.5)),
            "01.03.2021-15.03.2021");
  EXPECT_EQ(text(ReportPeriod::PreviousMonth(EncodeDate(2021, 1, 15))), "01.12.2020-31.12.2020");
}

}  // namespace
}  // namespace vorn
