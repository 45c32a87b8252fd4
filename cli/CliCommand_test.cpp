/*
 * Table-driven tests for TakeInt, ParseArchiveTable and CommandFail. Each case feeds arguments or
 * text in and checks the returned fields and the text written; for TakeInt it also checks which
 * arguments are left behind.
 */
#include "cli/CliCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vorn::cli {
namespace {

using Args = std::vector<std::string>;

TEST(TakeIntTest, ValuesRangesAndMessages) {
  const struct {
    Args args;
    std::optional<long long> value;
    bool missing;
    std::string error;
    Args left;
  } kCases[] = {
      {{"--depth", "5", "x"}, 5, false, "", {"x"}},
      {{"--depth=60"}, 60, false, "", {}},
      {{"--depth", "1"}, 1, false, "", {}},
      {{"x"}, std::nullopt, false, "", {"x"}},
      {{"--depth", "0"}, std::nullopt, false, "--depth takes 1 to 60 days", {}},
      {{"--depth", "61"}, std::nullopt, false, "--depth takes 1 to 60 days", {}},
      {{"--depth", "5d"}, std::nullopt, false, "--depth takes 1 to 60 days", {}},
      {{"--depth="}, std::nullopt, false, "--depth takes 1 to 60 days", {}},
      {{"x", "--depth"}, std::nullopt, true, "--depth takes 1 to 60 days", {"x"}},
  };
  // The "--depth=" case expects the range message: TakeInt consumes an empty value and refuses it,
  // where TakeOption would fall back instead.
  for (const auto& c : kCases) {
    Args args = c.args;
    const IntOption o = TakeInt(args, "--depth", 1, 60, "days");
    // The last argument labels a failing case in the output; every case has at least one argument,
    // so back() is defined.
    const std::string where = c.args.back();
    EXPECT_EQ(o.value, c.value) << where;
    EXPECT_EQ(o.missing, c.missing) << where;
    EXPECT_EQ(o.error, c.error) << where;
    EXPECT_EQ(o.ok(), c.error.empty()) << where;
    // args is a copy, so what TakeInt left behind can be compared with the expected leftovers,
    // e.g. {"--depth", "5", "x"} leaves {"x"}.
    EXPECT_EQ(args, c.left) << where;
  }
  // Without a unit the text ends with the upper limit.
  Args args{"--rings", "9"};
  EXPECT_EQ(TakeInt(args, "--rings", 1, 4).error, "--rings takes 1 to 4");
}

TEST(ParseArchiveTableTest, PeriodLetterAndChannel) {
  const struct {
    const char* text;
    std::optional<ArchivePeriod> period;  // none: refused
    int channel;
  } kCases[] = {
      {"h1", ArchivePeriod::Hourly, 1},  {"d4", ArchivePeriod::Daily, 4},
      {"m2", ArchivePeriod::Monthly, 2}, {"H1", std::nullopt, 0},
      {"x1", std::nullopt, 0},           {"h0", std::nullopt, 0},
      {"h5", std::nullopt, 0},           {"h", std::nullopt, 0},
      {"h12", std::nullopt, 0},          {"", std::nullopt, 0},
  };
  for (const auto& c : kCases) {
    const std::optional<ArchiveTableArg> t = ParseArchiveTable(c.text);
    // ASSERT ends the test when acceptance differs, so *c.period below is read only for accepted
    // cases. The "H1" case expects upper-case letters to be refused.
    ASSERT_EQ(t.has_value(), c.period.has_value()) << c.text;
    if (!t) continue;
    EXPECT_EQ(t->period, *c.period) << c.text;
    EXPECT_EQ(t->channel, c.channel) << c.text;
  }
}

TEST(CommandFailTest, NamesTheCommandAndGivesTheCode) {
  ::unsetenv("JOURNAL_STREAM");
  constexpr CommandFail fail{"export"};
  ::testing::internal::CaptureStderr();
  const int usage = fail("--to is before --from");
  const int failed = fail("no rows", 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vorn2ctl export: --to is before --from\nvorn2ctl export: no rows\n");
  // The one-argument call uses the default code 2, the usage code.
  EXPECT_EQ(usage, 2);
  EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace vorn::cli
