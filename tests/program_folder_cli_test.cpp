// vorn2ctl on a copied program folder and with -o aimed at the program's
// own files: readers see the copy, never the source folder, and no output
// replaces stored data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "tests/SimProcess.h"

namespace vorn::e2e {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a file that cannot be opened yields an empty string rather than an
// error.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Maps each regular file's path, relative to `dir`, to its bytes, so two snapshots compare equal
// only when the same files exist with the same contents.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // The folder lock holds only the PID of its last holder.
    if (e.is_regular_file() && e.path().filename() != "vorn.lock") {
      out[fs::relative(e.path(), dir).string()] = Slurp(e.path());
    }
  }
  return out;
}

// Only `root` is created here; `source` (A) first appears when a download writes into it, and
// `copy` (B) when `fs::copy` makes it. `root` is declared below the constructor but is still
// initialised before the constructor body runs.
struct Folders {
  Folders() { fs::create_directories(root); }
  ~Folders() { fs::remove_all(root); }
  // Prepends the binary, `--home` and `--yes` to `args`, then runs it with `RunProgram`'s default
  // time limit.
  int Run(const fs::path& home, std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), {VORN2CTL_PATH, "--home", home.string(), "--yes"});
    return RunProgram(args, out, err);
  }
  // The random suffix keeps runs that happen at the same time from sharing a root.
  fs::path root =
      fs::temp_directory_path() / ("vorn_folder_cli_" + std::to_string(std::random_device{}()));
  fs::path source = root / "A";
  fs::path copy = root / "B";
};

// One download into A; B is a copy of A whose device data is then removed.
// Every reader run on B must find B's (empty) data, not A's.
TEST(ProgramFolderCli, ReadersOfACopiedFolderReadTheCopy) {
  Folders f;
  std::string out, err;
  {
    // The simulator lives only in this block, so it is stopped before any reader runs; the readers
    // work from stored files alone.
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", "gas"})) << sim.Error();
    ASSERT_EQ(f.Run(f.source, {"download", "--port", sim.Link(), "--depth", "1", "--kinds", "d1"},
                    &out, &err),
              0)
        << err;
  }
  // The recursive copy needs B to be absent, which holds because only A has been written so far.
  // The three removals then drop device 12345's data folder and both device registry files from B
  // only.
  fs::copy(f.source, f.copy, fs::copy_options::recursive);
  fs::remove_all(f.copy / "Data" / "V2_12345");
  fs::remove(f.copy / "Data" / "Dev" / "V2_12345.usd");
  fs::remove(f.copy / "Data" / "Dev" / "Vorn2dev.dbf");
  // This snapshot of A is compared after the runs on B, to prove that none of them read into A or
  // wrote to it.
  const auto sourceBefore = Contents(f.source);

  EXPECT_EQ(f.Run(f.copy, {"registry"}, &out, &err), 1) << out;
  // The error names B's `Data/Dev`, which shows that the registry was looked for in the copy.
  EXPECT_NE(err.find((f.copy / "Data" / "Dev").string()), std::string::npos) << err;
  EXPECT_EQ(out.find("12345"), std::string::npos) << out;
  EXPECT_EQ(f.Run(f.copy, {"coverage", "--serial", "12345"}, &out, &err), 1) << out;
  EXPECT_EQ(f.Run(f.copy, {"settings-report", "--serial", "12345"}, &out, &err), 1) << out;
  EXPECT_EQ(
      f.Run(f.copy, {"bundle", "--serial", "12345", "-o", (f.root / "b.zip").string()}, &out, &err),
      1)
      << out;
  // A refused bundle must leave no partial zip behind.
  EXPECT_FALSE(fs::exists(f.root / "b.zip"));
  EXPECT_EQ(Contents(f.source), sourceBefore);

  // The same readers on the source folder still find its device.
  EXPECT_EQ(f.Run(f.source, {"registry"}, &out, &err), 0) << err;
  EXPECT_NE(out.find("12345"), std::string::npos) << out;
  EXPECT_EQ(f.Run(f.source, {"settings-report", "--serial", "12345"}, &out, &err), 0) << err;
}

// -o at the program's own files is refused whatever the command and --force;
// another existing file is replaced only with --force.
TEST(ProgramFolderCli, OutputNeverReplacesTheProgramsData) {
  Folders f;
  const fs::path home = f.source;
  std::string out, err;
  {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--scenario", "gas"})) << sim.Error();
    ASSERT_EQ(f.Run(home, {"download", "--port", sim.Link(), "--depth", "1", "--kinds", "d1"}, &out,
                    &err),
              0)
        << err;
  }
  // These two files are created so that they exist as real program files that `-o` can target.
  std::ofstream(home / "ports.ini") << "COM1=/dev/null\n";
  std::ofstream(home / "Vorn2a.options") << "download.missingOnly=0\n";
  const fs::path table = home / "Data" / "V2_12345" / "V123451d.dbf";
  const std::vector<fs::path> own = {table,
                                     home / "Data" / "Dev" / "Vorn2dev.dbf",
                                     home / "Data" / "Dev" / "V2_12345.usd",
                                     home / "Data" / "Dev" / "ListInterrogation.list",
                                     home / "Data" / "V2_12345" / "new.csv",
                                     home / "Vorn2a.ini",
                                     home / "ports.ini",
                                     home / "Vorn2a.options",
                                     home / "sourse" / "x.dbf",
                                     home / "Data" / "V2_12345" / ".." / ".." / "Vorn2a.ini"};
  const auto before = Contents(home);
  for (const fs::path& target : own) {
    const std::string o = target.string();
    const std::vector<std::vector<std::string>> commands = {
        {"export", "--serial", "12345", "--table", "d1", "--format", "csv", "-o", o},
        {"report", "--serial", "12345", "--archive", "d", "--from", "01.01.2020", "--to",
         "01.01.2030", "--format", "txt", "-o", o},
        {"settings-report", "--serial", "12345", "-o", o},
        {"bundle", "--serial", "12345", "-o", o},
        {"trends", "--serial", "12345", "--from", "01.01.2020", "--to", "01.01.2030", "-o", o},
    };
    // `args` is a copy, so the `--force` pushed in the second pass is gone for the next command.
    // This gives 10 targets × 5 commands × 2 passes = 100 runs, each of which must exit 2.
    for (std::vector<std::string> args : commands) {
      for (bool force : {false, true}) {
        if (force) args.push_back("--force");
        EXPECT_EQ(f.Run(home, args, &out, &err), 2) << args[0] << " " << o;
        EXPECT_NE(err.find("относится к данным программы"), std::string::npos)
            << args[0] << " " << o << ": " << err;
      }
    }
  }
  const std::string graphInData = (home / "Data" / "V2_12345" / "g.xlsx").string();
  // `graph` is tried once, with `--force`, on a new name inside the device folder; even a file
  // that does not exist yet in `Data` is refused.
  EXPECT_EQ(f.Run(home,
                  {"graph", "--serial", "12345", "--table", "d1", "--columns", "P", "-o",
                   graphInData, "--force"},
                  &out, &err),
            2);
  EXPECT_NE(err.find("относится к данным программы"), std::string::npos) << err;
  // None of the 101 refused runs may have changed, added or removed any file (the lock is excluded
  // by `Contents`).
  EXPECT_EQ(Contents(home), before);

  // Elsewhere: a new file is written, an existing one needs --force.
  const fs::path csv = f.root / "d1.csv";
  const std::vector<std::string> exportCsv = {"export",   "--serial", "12345", "--table",   "d1",
                                              "--format", "csv",      "-o",    csv.string()};
  ASSERT_EQ(f.Run(home, exportCsv, &out, &err), 0) << err;
  const std::string first = Slurp(csv);
  ASSERT_FALSE(first.empty());
  // The file is overwritten with "mine" so that it differs from any export; this makes it visible
  // whether the next run replaced it.
  std::ofstream(csv) << "mine";
  EXPECT_EQ(f.Run(home, exportCsv, &out, &err), 2);
  EXPECT_NE(err.find("уже существует"), std::string::npos) << err;
  EXPECT_NE(err.find("--force"), std::string::npos) << err;
  EXPECT_EQ(Slurp(csv), "mine");
  std::vector<std::string> forced = exportCsv;
  forced.push_back("--force");
  EXPECT_EQ(f.Run(home, forced, &out, &err), 0) << err;
  // With `--force` the export is written again and matches the first export byte for byte.
  EXPECT_EQ(Slurp(csv), first);

  // A file the system will not let us replace names the real reason.
  forced[8] = "/proc/version";
  // A failed write exits 1, not the usage code 2: the path passed the checks on arguments and
  // failed only when written.
  EXPECT_EQ(f.Run(home, forced, &out, &err), 1);
  EXPECT_EQ(err.find("No such file"), std::string::npos) << err;
  EXPECT_EQ(err.find("нет такого файла"), std::string::npos) << err;
  EXPECT_NE(err.find("нет прав доступа"), std::string::npos) << err;
}

// A period that ends before it begins is refused by every command alike.
TEST(ProgramFolderCli, AReversedPeriodIsRefusedByEveryCommand) {
  Folders f;
  // Each command is given only what it needs to reach the check of the period; `f.source` is never
  // created in this test.
  const std::vector<std::vector<std::string>> commands = {
      {"trends", "--serial", "12345"},
      {"graph", "--serial", "12345", "--table", "d1", "--columns", "P", "-o",
       (f.root / "g.xlsx").string()},
      {"export", "--serial", "12345", "--table", "d1", "--format", "csv"},
      {"report", "--serial", "12345", "--archive", "d", "--format", "txt", "-o",
       (f.root / "r.txt").string()},
      {"coverage", "--serial", "12345"},
      {"settings-diff", "--serial", "12345"},
  };
  for (std::vector<std::string> args : commands) {
    // 02.03.2026 to 01.03.2026 ends one day before it begins.
    args.insert(args.end(), {"--from", "02.03.2026", "--to", "01.03.2026"});
    std::string out, err;
    EXPECT_EQ(f.Run(f.source, args, &out, &err), 2) << args[0] << ": " << err;
    // Either wording is accepted; nothing may reach stdout.
    EXPECT_TRUE(err.find("--to is before --from") != std::string::npos ||
                err.find("--to is earlier than --from") != std::string::npos)
        << args[0] << ": " << err;
    EXPECT_TRUE(out.empty()) << args[0] << ": " << out;
  }
}

}  // namespace
}  // namespace vorn::e2e
