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
  for (const auto& c : kCases) {
    Args args = c.args;
    const IntOption o = TakeInt(args, "--depth", 1, 60, "days");
    const std::string where = c.args.back();
    EXPECT_EQ(o.value, c.value) << where;
    EXPECT_EQ(o.missing, c.missing) << where;
    EXPECT_EQ(o.error, c.error) << where;
    EXPECT_EQ(o.ok(), c.error.empty()) << where;
    EXPECT_EQ(args, c.left) << where;
  }
  // Without a unit the text ends with the upper limit.
  Args args{"--rings", "9"};
  EXPECT_EQ(TakeInt(args, "--rings", 1, 4).error, "--rings takes 1 to 4");
}

TEST(CommandFailTest, NamesTheCommandAndGivesTheCode) {
  ::unsetenv("JOURNAL_STREAM");
  constexpr CommandFail fail{"export"};
  ::testing::internal::CaptureStderr();
  const int usage = fail("--to is before --from");
  const int failed = fail("no rows", 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vorn2ctl export: --to is before --from\nvorn2ctl export: no rows\n");
  EXPECT_EQ(usage, 2);
  EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace vorn::cli
