/*
 * Checks how category lists are parsed, that the VORN_LOG macro evaluates its text only for an
 * enabled category, and the hex dump format; TearDown clears the categories so each test starts
 * with logging off.
 */
#include "common/Log.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class LogTest : public testing::Test {
 protected:
  void TearDown() override { log::SetCategories(""); }
};

TEST_F(LogTest, CategoriesComeFromTheList) {
  struct Case {
    const char* list;
    const char* category;
    bool enabled;
  };
  // Matching is exact after trimming spaces: "framesx" does not enable "frames", nor does "frames"
  // enable "frame".
  const Case cases[] = {
      {"frames,link", "frames", true}, {"frames,link", "link", true},
      {"frames,link", "modem", false}, {" frames , link ", "link", true},
      {"all", "anything", true},       {"modem,all", "frames", true},
      {"", "frames", false},           {",,", "", false},
      {"framesx", "frames", false},    {"frames", "frame", false},
  };
  for (const auto& c : cases) {
    log::SetCategories(c.list);
    EXPECT_EQ(log::Enabled(c.category), c.enabled) << c.list << " / " << c.category;
  }
}

TEST_F(LogTest, MacroWritesOnlyEnabledCategoriesAndSkipsTheExpression) {
  int evaluated = 0;
  auto text = [&] {
    ++evaluated;
    return std::string("Out: (55)");
  };
  log::SetCategories("frames");
  testing::internal::CaptureStderr();
  VORN_LOG("frames", text());
  VORN_LOG("modem", text());
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "[frames] Out: (55)\n");
  // The counter shows the disabled "modem" call never built its text.
  EXPECT_EQ(evaluated, 1);
}

TEST_F(LogTest, HexDump) {
  const unsigned char bytes[] = {0x01, 0xA2, 0xFF, 0x00, 0x7E};
  EXPECT_EQ(log::Hex(bytes, sizeof bytes), "01 A2 FF 00 7E");
  EXPECT_EQ(log::Hex(bytes, 1), "01");
  EXPECT_EQ(log::Hex(bytes, 0), "");
}

}  // namespace
}  // namespace vorn
