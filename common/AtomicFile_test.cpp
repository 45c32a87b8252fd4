/*
 * Tests WriteFileWhole in Replace and Keep modes, the removal of a temporary name that a killed
 * write left behind, and which names RemoveWriteLeftovers treats as leftovers.
 */
#include "common/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

struct Dir : TempDir {
  Dir() : TempDir("vorn_atomic_") {}
  // Lists the directory, so a test can show that no temporary name was left behind.
  std::set<std::string> Names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.insert(e.path().filename().string());
    return out;
  }
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(AtomicFile, ReplacesOrKeepsAndLeavesNoOtherName) {
  Dir d;
  const std::string f = d.File("V2_12345.usd");
  ASSERT_TRUE(WriteFileWhole(f, "first", Existing::Replace));
  // The embedded NUL and the explicit length of 8 check that content is written byte for byte, not
  // as a C string.
  ASSERT_TRUE(WriteFileWhole(f, std::string("second\0x", 8), Existing::Replace));
  EXPECT_EQ(Read(f), std::string("second\0x", 8));
  std::string why;
  // Keep on an existing name fails with EEXIST, fills in the reason and leaves the file unchanged.
  EXPECT_FALSE(WriteFileWhole(f, "third", Existing::Keep, &why));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(Read(f), std::string("second\0x", 8));
  // Empty content under Keep, with the name still free, creates a zero-byte file.
  EXPECT_TRUE(WriteFileWhole(d.File("new.dbf"), "", Existing::Keep));
  EXPECT_EQ(fs::file_size(d.File("new.dbf")), 0u);
  EXPECT_EQ(d.Names(), (std::set<std::string>{"V2_12345.usd", "new.dbf"}));
  EXPECT_FALSE(WriteFileWhole(d.File("no/such/dir/x"), "x", Existing::Replace, &why));
}

// A kill between writing the temporary file and renaming it leaves the
// temporary name: the next write of that file and the program start both
// take it away.
TEST(AtomicFile, WhatAKillLeftBehindGoes) {
  Dir d;
  const std::string f = d.File("V2_12345.vc");
  Put(f, "old");
  Put(TempNameOf(f), "half");
  ASSERT_TRUE(WriteFileWhole(f, "new", Existing::Replace));
  EXPECT_EQ(Read(f), "new");
  EXPECT_EQ(d.Names(), (std::set<std::string>{"V2_12345.vc"}));

  struct Case {
    const char* name;
    bool leftover;
  } cases[] = {
      {"V2_12345.usd.tmp", true},
      {"V2_12345.usd.tmp22487", true},
      {"V123451d.dbf.new", true},
      {"V123451D.DBF.NEW", true},
      {"Vorn2a.ini.AbC123", true},
      {".~V123451d.dbf.Xy12Zq", true},
      {"ports.ini.tmp", true},
      {"V2_12345.usd", false},
      {"V123451d.dbf", false},
      {"Vorn2a.ini", false},
      {"notes.tmp.txt", false},
      {"Vorn2a.ini.bak", false},
      {".tmp", false},
      {"report.tmpl", false},
  };
  // Among the negatives, ".tmp" has no name before its suffix, and "Vorn2a.ini.bak" is 14
  // characters rather than 17, so neither matches a leftover pattern.
  for (const Case& c : cases) Put(d.File(c.name), "x");
  fs::create_directories(d.path / "sub.tmp");  // directories are never touched
  int expected = 0;
  // The expected count is taken from the table, 7 here, so the return value is checked as well as
  // the files.
  for (const Case& c : cases) expected += c.leftover;
  EXPECT_EQ(RemoveWriteLeftovers(d.path.string()), expected);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(d.File(c.name)), !c.leftover) << c.name;
  EXPECT_TRUE(fs::is_directory(d.path / "sub.tmp"));
  // A directory that does not exist is not an error; nothing is removed.
  EXPECT_EQ(RemoveWriteLeftovers((d.path / "absent").string()), 0);
}

}  // namespace
}  // namespace vorn
