/*
 * Checks that a missing settings file loads as empty and answers with fallbacks, and that a save
 * and reload keeps unknown keys, drops malformed lines and flattens line breaks in values.
 */
#include "main/shell/ExtraSettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/TempDir.h"

namespace vorn {
namespace {

TEST(ExtraSettings, MissingFileGivesFallbacks) {
  TempDir dir;
  ExtraSettings s;
  ASSERT_TRUE(s.Load(ExtraSettings::PathIn(dir.path.string())));
  EXPECT_TRUE(s.GetBool("download.missingOnly", true));
  EXPECT_EQ(s.GetInt("clock.thresholdSeconds", 120), 120);
}

TEST(ExtraSettings, RoundTripKeepsUnknownKeysAndRefusesGarbageValues) {
  TempDir dir;
  const std::string path = dir.File(ExtraSettings::kFileName);
  // Holds a CRLF line, a line without "=", a line with an empty key and a value that is not a
  // number.
  std::ofstream(path) << "future.key=kept\r\nnot a setting\n=nokey\nclock.thresholdSeconds=9x\n";
  ExtraSettings s;
  ASSERT_TRUE(s.Load(path));
  EXPECT_EQ(s.GetInt("clock.thresholdSeconds", 120), 120);  // not a number
  s.SetBool("download.missingOnly", true);
  s.SetInt("clock.thresholdSeconds", 300);
  s.SetString("note", "two\nlines");
  ASSERT_TRUE(s.Save(path));

  ExtraSettings back;
  ASSERT_TRUE(back.Load(path));
  EXPECT_TRUE(back.GetBool("download.missingOnly", false));
  EXPECT_EQ(back.GetInt("clock.thresholdSeconds", 120), 300);
  EXPECT_EQ(back.GetString("future.key", ""), "kept");
  EXPECT_EQ(back.GetString("note", ""), "two lines");
}

}  // namespace
}  // namespace vorn
