/*
 * Tests how ProgramDir picks the program directory from an ordered list of sources and tells a
 * portable folder, and how PrepareProgramDirectory builds and keeps the folder layout. Each test
 * gets a fresh temporary root from the fixture. The root holds a folder "portable" with a
 * Vorn2a.ini inside and a folder "plain" without one. TearDown removes the whole root whatever the
 * test left in it.
 */
#include "main/shell/ProgramDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "main/shell/PrepareProgramDirectory.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class ProgramDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the buffer must be writable; on success
    // the string names the directory just created.
    std::string tmpl = (fs::temp_directory_path() / "vorn-home-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    fs::create_directories(root_ / "portable");
    // The cases below only need the file to exist; its content is a single byte.
    std::ofstream(root_ / "portable" / "Vorn2a.ini") << "x";
    fs::create_directories(root_ / "plain");
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(root_, ec);
  }
  fs::path root_;
};

TEST_F(ProgramDirTest, ChoiceFollowsTheOrderOfSources) {
  const std::string portable = (root_ / "portable").string();
  const std::string plain = (root_ / "plain").string();
  struct Case {
    const char* name;
    ProgramDirInputs in;
    std::string expected;
  };
  // The inputs are positional: option, environment, program folder, XDG data home and home, as the
  // case names show. Each case empties the sources ahead of the one expected to win. "/opt/b/"
  // shows that a trailing slash is dropped. "rel/x" shows that a relative XDG value falls through
  // to home plus ".local/share".
  const std::vector<Case> cases = {
      {"option wins", {"/opt/a", "/opt/b", portable, "/xdg", "/home/u"}, "/opt/a"},
      {"environment next", {"", "/opt/b/", portable, "/xdg", "/home/u"}, "/opt/b"},
      {"portable install", {"", "", portable, "/xdg", "/home/u"}, portable},
      {"folder without ini", {"", "", plain, "/xdg", "/home/u"}, "/xdg/Vorn2a"},
      {"no XDG_DATA_HOME", {"", "", plain, "", "/home/u"}, "/home/u/.local/share/Vorn2a"},
      {"relative XDG_DATA_HOME ignored",
       {"", "", plain, "rel/x", "/home/u"},
       "/home/u/.local/share/Vorn2a"},
      {"option normalised", {"/opt/./a/../c//", "", "", "", ""}, "/opt/c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDirResult r = ProgramDir::Resolve(c.in);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.dir, c.expected);
  }
}

TEST_F(ProgramDirTest, RelativeOptionBecomesAbsolute) {
  ProgramDirResult r = ProgramDir::Resolve(ProgramDirInputs{"some/dir", "", "", "", ""});
  ASSERT_TRUE(r.ok());
  // A relative option is taken against the current working directory, not against any of the other
  // inputs.
  EXPECT_EQ(r.dir, (fs::current_path() / "some/dir").string());
}

TEST_F(ProgramDirTest, NothingToGoOnIsAnError) {
  ProgramDirResult r =
      ProgramDir::Resolve(ProgramDirInputs{"", "", (root_ / "plain").string(), "", ""});
  EXPECT_EQ(r.code, ProgramDirError::NoLocation);
  EXPECT_FALSE(r.message.empty());
}

TEST_F(ProgramDirTest, ReadOnlyFolderIsNotPortable) {
  // Root ignores permission bits, so the folder would stay writable and the first expectation
  // could not hold.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  const fs::path ro = root_ / "portable";
  // Only the write bits go; the ini stays readable, so the false result depends on write access
  // alone.
  fs::permissions(ro, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(ProgramDir::IsPortable(ro.string()));
  fs::permissions(ro, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(ProgramDir::IsPortable(ro.string()));
}

TEST_F(ProgramDirTest, IniPathIsInsideTheDirectory) {
  EXPECT_EQ(ProgramDir::IniPath("/opt/v"), "/opt/v/Vorn2a.ini");
  EXPECT_EQ(ProgramDir::IniPath("/"), "/Vorn2a.ini");
}

TEST_F(ProgramDirTest, PrepareCreatesTheLayoutAndKeepsContent) {
  const fs::path home = root_ / "new" / "Vorn2a";
  ProgramDirResult r = PrepareProgramDirectory(home.string());
  ASSERT_TRUE(r.ok()) << r.message;
  for (const char* sub : {"Data", "Data/Dev", "Report", "sourse"}) {
    EXPECT_TRUE(fs::is_directory(home / sub)) << sub;
  }
  EXPECT_TRUE(fs::is_regular_file(home / "Data" / "Dev" / "Vorn2dev.dbf"));
  EXPECT_TRUE(fs::is_regular_file(home / "sourse" / "GVRas.DBF"));
  std::ofstream(home / "Data" / "Dev" / "keep.txt") << "stored";
  // A second call on a layout that already exists must succeed and must not overwrite the file the
  // user added.
  ASSERT_TRUE(PrepareProgramDirectory(home.string()).ok());
  std::ifstream in(home / "Data" / "Dev" / "keep.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "stored");
}

TEST_F(ProgramDirTest, PrepareReportsWhatItCannotCreate) {
  const fs::path home = root_ / "blocked";
  fs::create_directories(home);
  // A regular file named Data sits where a directory is needed; the message must contain that
  // exact path.
  std::ofstream(home / "Data") << "a file where a folder belongs";
  ProgramDirResult r = PrepareProgramDirectory(home.string());
  EXPECT_EQ(r.code, ProgramDirError::CreateFailed);
  EXPECT_NE(r.message.find((home / "Data").string()), std::string::npos) << r.message;
  // The file is still there.
  EXPECT_TRUE(fs::is_regular_file(home / "Data"));
}

}  // namespace
}  // namespace vorn
