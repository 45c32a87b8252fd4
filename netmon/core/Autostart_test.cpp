// The session-start switch: which place holds the entry decides the menu
// item's check and enabled state, and switching moves the entry whole.
#include "netmon/core/Autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/TempDir.h"

namespace vorn::netmon {
namespace {

namespace fs = std::filesystem;

// Any non-empty content will do; the tests compare it byte for byte after each move.
constexpr const char* kEntry = "[Desktop Entry]\nType=Application\nExec=/usr/bin/Tavlo\n";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Both places lie inside a TempDir, so the tests never touch the user's own autostart entry.
class AutostartFiles : public testing::Test {
 protected:
  TempDir dir;
  AutostartPaths paths{dir.File("config/autostart/Tavlo.desktop"),
                       dir.File("config/Tavlo/Tavlo.desktop")};
};

TEST_F(AutostartFiles, StateFollowsWhereTheEntryIs) {
  struct Case {
    const char* active;
    const char* parked;
    bool checked, enabled;
  };
  // Each row gives the content of the active and parked files (nullptr means the file is absent)
  // and the expected state; an empty file counts as missing, so {"", kEntry} is unchecked but
  // enabled.
  const Case cases[] = {
      {nullptr, nullptr, false, false}, {nullptr, kEntry, false, true},
      {kEntry, nullptr, true, true},    {"", kEntry, false, true},  // empty file: no entry
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    // The folder is cleared before each row, so files from the previous row cannot affect the
    // next.
    fs::remove_all(dir.path / "config");
    if (c.active) Write(paths.active, c.active);
    if (c.parked) Write(paths.parked, c.parked);
    const AutostartState s = ReadAutostart(paths);
    EXPECT_EQ(s.checked, c.checked) << (c.active ? c.active : "-") << (c.parked ? c.parked : "-");
    EXPECT_EQ(s.enabled, c.enabled);
  }
}

// Parked to active and back: each move leaves exactly one copy with the same bytes, and the state
// follows.
TEST_F(AutostartFiles, SwitchingMovesTheEntryBothWays) {
  Write(paths.parked, kEntry);
  ASSERT_TRUE(SetAutostart(paths, true));
  EXPECT_EQ(Read(paths.active), kEntry);
  EXPECT_FALSE(fs::exists(paths.parked));
  EXPECT_TRUE(ReadAutostart(paths).checked);

  ASSERT_TRUE(SetAutostart(paths, false));
  EXPECT_EQ(Read(paths.parked), kEntry);
  EXPECT_FALSE(fs::exists(paths.active));
  const AutostartState s = ReadAutostart(paths);
  EXPECT_FALSE(s.checked);
  EXPECT_TRUE(s.enabled);
}

TEST_F(AutostartFiles, NothingToMoveIsRefusedAndCreatesNothing) {
  std::string error;
  EXPECT_FALSE(SetAutostart(paths, true, &error));
  // Switching on reads from the parked place, so the error names that path.
  EXPECT_NE(error.find(paths.parked), std::string::npos);
  EXPECT_FALSE(fs::exists(paths.active));
  // Switching to where the entry already is changes nothing.
  Write(paths.active, kEntry);
  // The source is empty but the destination has content, which SetAutostart counts as already
  // done.
  EXPECT_TRUE(SetAutostart(paths, true));
  EXPECT_EQ(Read(paths.active), kEntry);
}

TEST_F(AutostartFiles, AnUnwritableDestinationKeepsTheSource) {
  Write(paths.parked, kEntry);
  // A plain file where the autostart folder should be.
  Write(dir.File("config/x"), "");
  // A plain file is renamed onto the autostart folder's path, so creating the folder and writing
  // the entry both fail; the parked entry must survive unchanged.
  fs::rename(dir.File("config/x"), dir.File("config/autostart"));
  std::string error;
  EXPECT_FALSE(SetAutostart(paths, true, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Read(paths.parked), kEntry);
}

TEST(AutostartPathsOfUser, FollowXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  const AutostartPaths p = UserAutostartPaths();
  EXPECT_EQ(p.active, "/tmp/cfg/autostart/Tavlo.desktop");
  EXPECT_EQ(p.parked, "/tmp/cfg/Tavlo/Tavlo.desktop");
  // The process environment is restored, so later tests that read XDG_CONFIG_HOME see the original
  // value or none.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vorn::netmon
