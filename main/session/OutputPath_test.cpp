// Where reports and exports may go: never over the program folder's data,
// over another existing file only when asked.
#include "main/session/OutputPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "main/session/ProgramStart.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

TEST(OutputPath, TheProgramsDataIsNeverATarget) {
  TempDir tmp;
  const std::string home = (tmp.path / "p").string();
  TIniRecord ini;
  // The refusals below depend on the data and device directories this start records in the ini.
  ASSERT_TRUE(StartProgram(home, ini).ok());
  fs::create_directories(tmp.path / "elsewhere");
  // An existing regular file outside the program folder: refused without force, allowed with it.
  std::ofstream(tmp.path / "elsewhere" / "old.csv") << "x";
  // This file exists, yet it is refused by name before the existence check is reached.
  std::ofstream(fs::path(home) / "ports.ini") << "COM1=/dev/null\n";
  // Paths through this link into Data must be refused because the target is resolved before
  // comparing.
  fs::create_symlink(fs::path(home) / "Data", tmp.path / "link");

  // The cases cover case-insensitive names ("vorn2a.INI"), a ".." detour and the Data directory
  // itself. Data is refused as program data rather than as a directory, because the containment
  // check runs first. "/dev/null" is allowed since it is not a regular file.
  struct Case {
    std::string path;
    bool force;
    const char* why;  // part of the refusal; nullptr: allowed
  } cases[] = {
      {home + "/Data/V2_12345/V123451d.dbf", true, "относится к данным программы"},
      {home + "/Data/Dev/Vorn2dev.dbf", true, "относится к данным программы"},
      {home + "/Data/Dev/ListInterrogation.list", true, "относится к данным программы"},
      {home + "/Data/new.csv", true, "относится к данным программы"},
      {home + "/sourse/GVRas.dbf", true, "относится к данным программы"},
      {home + "/Vorn2a.ini", true, "относится к данным программы"},
      {home + "/vorn2a.INI", true, "относится к данным программы"},
      {home + "/ports.ini", true, "относится к данным программы"},
      {home + "/Vorn2a.options", true, "относится к данным программы"},
      {home + "/Report/../Vorn2a.ini", true, "относится к данным программы"},
      {(tmp.path / "link" / "Dev" / "Vorn2dev.dbf").string(), true, "относится к данным программы"},
      {home + "/Data", true, "относится к данным программы"},
      {(tmp.path / "elsewhere").string(), true, "каталог"},
      {(tmp.path / "elsewhere" / "old.csv").string(), false, "уже существует"},
      {(tmp.path / "elsewhere" / "old.csv").string(), true, nullptr},
      {(tmp.path / "elsewhere" / "new.csv").string(), false, nullptr},
      {home + "/march.docx", false, nullptr},
      {home + "/Report/march.xlsx", false, nullptr},
      {"/dev/null", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> why = OutputPathProblem(c.path, home, ini, c.force);
    if (!c.why) {
      // The streamed message is built only when the expectation fails, that is when `why` holds a
      // value.
      EXPECT_FALSE(why) << c.path << ": " << *why;
    } else {
      // ASSERT ends the case before `*why` is read when an expected refusal is missing.
      ASSERT_TRUE(why) << c.path;
      EXPECT_NE(why->find(c.why), std::string::npos) << c.path << ": " << *why;
    }
  }
}

}  // namespace
}  // namespace vorn
