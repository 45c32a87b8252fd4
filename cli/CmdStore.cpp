// vorn2ctl store: the central PostgreSQL mirror of the folder's devices.
//   store init [--url URL]                     schema onto the server
//   store sync [--serial S | --all] [--jobs N] [--url URL]  the server brought up to
//                                             the tables over N connections (2)
//   store status [--url URL]                   rows per device here and there
// The URL defaults to "store.url" of Vorn2a.options; the password comes from
// ~/.pgpass or PGPASSWORD only and is never printed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "cli/CliCommand.h"
#include "main/archive/DeviceFiles.h"
#include "main/session/SessionStore.h"
#include "main/shell/ProgramDir.h"
#include "main/shell/TIniRecord.h"
#include "main/store/CentralStore.h"
#include "main/store/StorePending.h"
#include "main/store/StoreSchema.h"
#include "main/store/StoreSync.h"
#include "main/store/StoreUrl.h"

namespace vorn::cli {
namespace {

// Argument errors use the default code 2; the code paths below pass 1 for failures at run time.
int Fail(const std::string& text, int code = 2) {
  std::fprintf(stderr, "vorn2ctl store: %s\n", text.c_str());
  return code;
}

struct Folder {
  std::string dataDir, devDir, url;
};

// Prints the unavailable prefix, the store's error and the URL through RedactStoreUrl, then
// returns 1.
int Unavailable(const CentralStore& store) {
  std::fprintf(stderr, "%s%s (%s)\n", SessionStore::kUnavailable, store.Error().c_str(),
               RedactStoreUrl(store.Url()).c_str());
  return 1;
}

// Opening the store is the whole of init; on success it reports the schema version this program
// knows.
int Init(const Folder& f) {
  CentralStore store(f.url, f.dataDir, f.devDir);
  if (!store.Open()) return Unavailable(store);
  std::printf("schema version %d at %s\n", StoreSchema::KnownVersion(),
              RedactStoreUrl(f.url).c_str());
  return 0;
}

int Sync(const Folder& f, std::vector<std::string>& args) {
  bool missing = false;
  const std::optional<std::string> one = TakeValue(args, "--serial", &missing);
  // --serial was given with no value after it.
  if (missing) return Fail("--serial needs a serial number");
  const bool all = TakeFlag(args, "--all");
  if (one && all) return Fail("--serial and --all exclude each other");
  const std::optional<std::string> jobsText = TakeValue(args, "--jobs", &missing);
  if (missing) return Fail("--jobs needs a number");
  // Two connections keep this program and the server busy at once.
  int jobs = 2;
  if (jobsText) {
    char* end = nullptr;
    // strtol with the end check rejects "", "4x", and values outside 1..16. For example "0" and
    // "17" fail, and "8" gives 8 connections.
    const long v = std::strtol(jobsText->c_str(), &end, 10);
    if (jobsText->empty() || *end != '\0' || v < 1 || v > 16)
      return Fail("--jobs takes 1 to 16: " + *jobsText);
    jobs = static_cast<int>(v);
  }
  std::string lostError;
  // Checked only after every option of sync has been taken out.
  if (!args.empty()) return Fail("unexpected argument " + args[0]);
  std::vector<std::string> serials;
  if (one) {
    if (!IsValidSerial(*one)) return Fail("a serial is 1 to 10 digits: " + *one);
    const std::string s = CanonicalSerial(*one);
    std::error_code ec;
    // A single device needs its table folder under the data folder; a missing one gives exit code
    // 1.
    if (!std::filesystem::is_directory(DeviceTableDir(f.dataDir, s), ec))
      return Fail("no tables of device " + s + " in " + f.dataDir, 1);
    serials.push_back(s);
  } else {
    // With --all, or with neither option, every device that has local tables is synced.
    serials = LocalDeviceSerials(f.dataDir);
  }
  StoreSync sync(f.url, f.dataDir, f.devDir);
  // Progress lines are printed only for devices with at least one row read.
  sync.SetProgress([](const std::string& s, long long rows) {
    if (rows > 0) std::fprintf(stderr, "store sync:   %s: %lld rows read\n", s.c_str(), rows);
  });
  long long sent = 0, changed = 0;
  int failed = 0;
  const size_t n = serials.size();
  // The first callback announces each device as i+1 of n; the second records its result. A failure
  // is counted, and a success adds to the totals.
  const bool ran = sync.Run(
      serials, jobs,
      [n](size_t i, const std::string& s) {
        std::fprintf(stderr, "store sync: [%zu/%zu] %s\n", i + 1, n, s.c_str());
      },
      [&](size_t, const std::string& s, const MirrorResult& r) {
        for (const std::string& w : r.warnings)
          std::fprintf(stderr, "store sync:   %s\n", w.c_str());
        if (!r.ok) {
          ++failed;
          std::printf("%s: not sent, pending: %s\n", s.c_str(), r.error.c_str());
          // The error that came with losing the server is kept for the final message.
          if (sync.ServerLost()) lostError = r.error;
          return;
        }
        sent += r.rowsSent;
        changed += r.rowsChanged;
        std::printf("%s: %lld rows, %lld changed on the server\n", s.c_str(), r.rowsSent,
                    r.rowsChanged);
      });
  // Run returned false: the sync as a whole could not start, so there are no device results to
  // report.
  if (!ran) {
    std::fprintf(stderr, "%s%s (%s)\n", SessionStore::kUnavailable, sync.Error().c_str(),
                 RedactStoreUrl(f.url).c_str());
    return 1;
  }
  if (sync.ServerLost()) {
    // The server went away: the rest stays as it was for the next run.
    std::fflush(stdout);
    std::fprintf(stderr, "%s%s\n", SessionStore::kUnavailable, lostError.c_str());
    return 1;
  }
  std::fflush(stdout);
  if (failed) {
    std::fprintf(stderr, "vorn2ctl store: %d of %zu devices not sent\n", failed, n);
    return 1;
  }
  // When the server already holds every row, a different summary is printed; the exit code is 0 in
  // both cases.
  if (changed == 0) {
    std::printf("nothing to send: the server holds every row of %zu devices\n", n);
  } else {
    std::printf("%zu devices, %lld rows compared, %lld written\n", n, sent, changed);
  }
  return 0;
}

// The table is printed even when the server cannot be reached. The server column then shows "?",
// and the exit code becomes 1 only after the table.
int Status(const Folder& f) {
  CentralStore store(f.url, f.dataDir, f.devDir);
  const bool open = store.Open();
  std::printf("%-10s %10s %10s  %s\n", "SERIAL", "LOCAL", "SERVER", "PENDING");
  for (const std::string& s : LocalDeviceSerials(f.dataDir)) {
    const DeviceRowCounts local = DeviceMirror::LocalRows(f.dataDir, f.devDir, s);
    DeviceRowCounts server;
    const bool counted = open && store.ServerRows(s, server);
    std::printf("%-10s %10lld %10s  %s\n", s.c_str(), local.Total(),
                counted ? std::to_string(server.Total()).c_str() : "?",
                IsStorePending(f.dataDir, s) ? "yes" : "no");
  }
  std::fflush(stdout);
  if (!open) return Unavailable(store);
  return 0;
}

int Store(CliContext& ctx) {
  if (ctx.args.empty()) return Fail("init, sync or status?");
  const std::string sub = ctx.args[0];
  // The subcommand is the first argument, and --url is taken out of the rest before any subcommand
  // sees it.
  std::vector<std::string> args(ctx.args.begin() + 1, ctx.args.end());
  bool missing = false;
  const std::optional<std::string> url = TakeValue(args, "--url", &missing);
  if (missing) return Fail("--url needs a postgresql:// URL");

  ProgramDirResult dir = ProgramDir::Resolve(ctx.home);
  if (!dir.ok()) return Fail(dir.message);
  TIniRecord ini;
  // The default data and device folders are used unless the ini file loads and names non-empty
  // ones.
  Folder f{TIniRecord::DefaultDataDir(dir.dir), TIniRecord::DefaultDevDir(dir.dir), ""};
  if (ini.Load(ProgramDir::IniPath(dir.dir)).ok()) {
    if (!ini.DataDir().empty()) f.dataDir = ini.DataDir();
    if (!ini.DevDir().empty()) f.devDir = ini.DevDir();
  }
  // --url wins over the options file.
  f.url = url ? *url : StoreUrlFromOptions(dir.dir);
  if (f.url.empty()) {
    return Fail("no central database: set store.url in " + dir.dir +
                "/Vorn2a.options or give --url");
  }
  if (!IsStoreUrl(f.url)) return Fail("not a postgresql:// URL: " + RedactStoreUrl(f.url));
  if (sub == "init") {
    if (!args.empty()) return Fail("unexpected argument " + args[0]);
    return Init(f);
  }
  // Sync checks its own remaining arguments; init and status accept none.
  if (sub == "sync") return Sync(f, args);
  if (sub == "status") {
    if (!args.empty()) return Fail("unexpected argument " + args[0]);
    return Status(f);
  }
  return Fail("unknown store command " + sub + " (init, sync, status)");
}

RegisterCommand reg("store",
                    "store init|sync [--serial S | --all] [--jobs N]|status [--url URL]   central "
                    "PostgreSQL mirror",
                    Store);

}  // namespace
}  // namespace vorn::cli
