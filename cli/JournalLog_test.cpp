// Whether stderr is the journal, from JOURNAL_STREAM as systemd sets it.
#include "cli/JournalLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace vorn::cli {
namespace {

TEST(JournalLog, StreamMatchesDeviceAndInode) {
  // A temporary file supplies a real device and inode that the cases can name or miss.
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  struct stat st {};
  ASSERT_EQ(::fstat(fileno(f), &st), 0);
  const std::string dev = std::to_string(st.st_dev);
  const std::string ino = std::to_string(st.st_ino);
  const std::string otherIno = std::to_string(st.st_ino + 1);
  // Only the exact "device:inode" of the file matches. A wrong inode, an empty value, a missing
  // inode, trailing text or non-numbers all fail.
  struct Case {
    std::string env;
    bool journal;
  } cases[] = {
      {dev + ":" + ino, true},
      {dev + ":" + otherIno, false},  // stderr redirected after systemd set it
      {"", false},
      {dev, false},
      {dev + ":" + ino + "x", false},
      {"a:b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsJournalStream(fileno(f), c.env.c_str()), c.journal) << c.env;
  }
  // An unset variable also means no journal.
  EXPECT_FALSE(IsJournalStream(fileno(f), nullptr));
  std::fclose(f);
}

TEST(JournalLog, PriorityPrefixOnlyOnTheJournal) {
  // Each priority appears as its syslog number: Error 3, Warning 4, Info 6.
  EXPECT_EQ(JournalLine(LogPriority::Error, "12345 не опрошен", true), "<3>12345 не опрошен");
  EXPECT_EQ(JournalLine(LogPriority::Warning, "w", true), "<4>w");
  EXPECT_EQ(JournalLine(LogPriority::Info, "i", true), "<6>i");
  EXPECT_EQ(JournalLine(LogPriority::Error, "plain", false), "plain");
}

}  // namespace
}  // namespace vorn::cli
