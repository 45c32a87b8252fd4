// The mirror against a real private PostgreSQL cluster: a small program
// folder with one gas device (four families, parameter changes, a registry
// row whose texts are built to break spliced SQL) sent to the server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "common/EventPump.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTableWriter.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/store/CentralStore.h"
#include "main/store/StorePending.h"
#include "main/store/StoreSchema.h"
#include "main/store/StoreSync.h"
#include "main/store/StoreUrl.h"
#include "testing/FakeClock.h"
#include "testing/PgCluster.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"
#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Texts that end a quoted SQL literal and append a statement when spliced.
const char* const kOwner = "O'Hara'); DROP";
const char* const kObject = "x\\'; DELETE FROM";
const char* const kParamText = "a'b\"c\\d; DROP TABLE param_change;--";

class Server {
 public:
  static PgCluster& Get() {
    static Server s;
    return s.pg_;
  }
  static bool Up() { return Get().Port() != 0; }

 private:
  Server() {
    if (!PgCluster::Available()) return;
    setenv("PGPASSWORD", PgCluster::Password(), 1);
    if (!pg_.Start()) std::fprintf(stderr, "test cluster: %s\n", pg_.Error().c_str());
  }
  PgCluster pg_;
};

std::string Query(const std::string& db, const std::string& sql) {
  const std::string out = Server::Get().Query(db, sql);
  EXPECT_TRUE(Server::Get().Error().empty()) << Server::Get().Error();
  return out;
}

class Folder {
 public:
  Folder() : host_{clock_, pump_, dialogs_, view_} {
    EXPECT_TRUE(EnsureTemplates(home_.path, DevDir()).ok());
    EXPECT_TRUE(
        PrepareDeviceTables(DataDir(), home_.path, "777", DeviceKind::Gas, {'V', 'A', 'S', 'L'})
            .ok());
  }
  fs::path DataDir() const { return home_.path / "Data"; }
  fs::path DevDir() const { return home_.path / "Data" / "Dev"; }

  // `hours` hourly rows of every channel from 1 March 2026 10:00, and one
  // daily row of channel 1.
  void WriteArchives(int hours, double p = 0.512) {
    ArchiveTableWriter w(host_, DataDir(), "777", true);
    const TableFamily families[4] = {TableFamily::GVRas, TableFamily::GVSU, TableFamily::Par,
                                     TableFamily::Fluid};
    for (int ch = 1; ch <= 4; ++ch) {
      for (int i = 0; i < hours; ++i) {
        ArchiveRecord r;
        r.family = families[ch - 1];
        r.P = p;
        r.T = 15;
        r.VP = 1.25 + i;
        r.VC = 2.5 + i;
        r.M = 3.75;
        r.VK = 0.001 * i;
        r.Q = 12.125;
        r.V = 7.5;
        r.NPIT = i % 3;
        const int h = (10 + i) % 24;
        const TDateTime day = EncodeDate(2026, 3, 1) + (10 + i) / 24;
        ASSERT_TRUE(w.Write({ch, ArchivePeriod::Hourly, day, h}, r).ok());
      }
    }
    ArchiveRecord d;
    d.family = TableFamily::GVRas;
    d.VC = 100.5;
    ASSERT_TRUE(w.Write({1, ArchivePeriod::Daily, EncodeDate(2026, 3, 1), 0}, d).ok());
  }

  // Device 777's tables again under another serial.
  void CloneDevice(const std::string& to) {
    const fs::path src = DeviceTableDir(DataDir(), "777");
    const fs::path dst = DeviceTableDir(DataDir(), to);
    fs::create_directories(dst);
    for (const auto& e : fs::directory_iterator(src)) {
      std::string name = e.path().filename().string();
      const size_t at = name.find("777");
      if (at != std::string::npos) name.replace(at, 3, to);
      fs::copy_file(e.path(), dst / name);
    }
  }

  void WriteRegistry(const std::string& owner, const std::string& object) {
    DbfTable t;
    ASSERT_TRUE(t.Open((DevDir() / "Vorn2dev.dbf").string()).ok());
    DbfRecord r = t.NewRecord();
    ASSERT_TRUE(r.SetText("SERIAL", "777").ok());
    ASSERT_TRUE(r.SetText("IDENT", "Котельная").ok());
    ASSERT_TRUE(r.SetText("OWNER", owner).ok());
    ASSERT_TRUE(r.SetText("US", object).ok());
    ASSERT_TRUE(t.Append(r).ok());
  }

  void WriteParamRow(const std::string& f7) {
    DbfTable t;
    ASSERT_TRUE(t.Open(ParamTablePath(DeviceTableDir(DataDir(), "777"), "777").string()).ok());
    DbfRecord r = t.NewRecord();
    ASSERT_TRUE(r.SetText("F_1BAIT", "S").ok());
    ASSERT_TRUE(r.SetText("F_2BAIT", "м3").ok());
    ASSERT_TRUE(r.SetText("F_4", "01.03.2026 10:05").ok());
    ASSERT_TRUE(r.SetText("F_5", "1.5").ok());
    ASSERT_TRUE(r.SetText("F_6", "1").ok());
    ASSERT_TRUE(r.SetText("F_7", f7).ok());
    ASSERT_TRUE(t.Append(r).ok());
  }

 private:
  TempDir home_{"vorn_store_"};
  FakeClock clock_;
  NullEventPump pump_;
  RecordingDialogs dialogs_;
  RecordingTransferView view_;
  Host host_;
};

class MirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PgCluster::Available()) GTEST_SKIP() << PgCluster::MissingText();
    ASSERT_TRUE(Server::Up()) << Server::Get().Error();
    // A database of its own, so no test sees another's rows.
    db_ = Server::Get().CreateDatabase();
    ASSERT_FALSE(db_.empty()) << Server::Get().Error();
  }
  std::string Url() const { return Server::Get().Url(db_); }

  std::string db_;
};

TEST_F(MirrorTest, EveryRowOnceAndASecondSendChangesNothing) {
  Folder f;
  f.WriteArchives(30);
  f.WriteParamRow(kParamText);
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  ASSERT_TRUE(store.Open()) << store.Error();
  const MirrorResult first = store.Send("777", MirrorScope{});
  ASSERT_TRUE(first.ok) << first.error;
  EXPECT_TRUE(first.warnings.empty());
  EXPECT_EQ(first.rowsSent, 4 * 30 + 1 + 1);

  DeviceRowCounts server, local = DeviceMirror::LocalRows(f.DataDir(), f.DevDir(), "777");
  ASSERT_TRUE(store.ServerRows("777", server));
  EXPECT_EQ(server.archive, 121);
  EXPECT_EQ(server.params, 1);
  EXPECT_EQ(server.Total(), local.Total());
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_gvras"), "31");
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_fluid WHERE period = 'h'"), "30");
  // Hour 9 of the accounting day of 1 March (contract hour 10 unknown here:
  // no settings image) keeps its key as stored.
  EXPECT_EQ(Query(db_, "SELECT p, vc, ts FROM archive_gvras WHERE dt = '2026-03-02' AND h = 9"),
            "0.512|25.5|2026-03-02 09:00:00");
  EXPECT_EQ(Query(db_, "SELECT f_7 FROM param_change WHERE serial = '777'"), kParamText);

  const MirrorResult second = store.Send("777", MirrorScope{});
  ASSERT_TRUE(second.ok) << second.error;
  EXPECT_EQ(second.rowsSent, first.rowsSent);
  EXPECT_EQ(second.rowsChanged, 0);
}

TEST_F(MirrorTest, QuotedTextsAreStoredAsTheyAre) {
  Folder f;
  f.WriteArchives(2);
  f.WriteRegistry(kOwner, kObject);
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  ASSERT_TRUE(store.Open()) << store.Error();
  ASSERT_TRUE(store.Send("777", MirrorScope{}).ok);
  EXPECT_EQ(Query(db_, "SELECT owner FROM device"), kOwner);
  EXPECT_EQ(Query(db_, "SELECT object FROM device"), kObject);
  EXPECT_EQ(Query(db_, "SELECT name FROM device"), "Котельная");
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM device"), "1");
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_gvras"), "3");
}

// A registry copied from another system may carry its name in capitals:
// the mirror finds it as the device list does.
TEST_F(MirrorTest, RegistryIsFoundWhateverTheCaseOfItsName) {
  Folder f;
  f.WriteArchives(2);
  f.WriteRegistry(kOwner, kObject);
  fs::rename(f.DevDir() / "Vorn2dev.dbf", f.DevDir() / "VORN2DEV.DBF");
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  ASSERT_TRUE(store.Open()) << store.Error();
  ASSERT_TRUE(store.Send("777", MirrorScope{}).ok);
  EXPECT_EQ(Query(db_, "SELECT owner FROM device"), kOwner);
  EXPECT_EQ(Query(db_, "SELECT name FROM device"), "Котельная");
}

TEST_F(MirrorTest, LocalRowsWinAndRowsOfOtherPcsStay) {
  Folder f;
  f.WriteArchives(5);
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  ASSERT_TRUE(store.Open()) << store.Error();
  ASSERT_TRUE(store.Send("777", MirrorScope{}).ok);
  // Someone edits a row on the server; another PC has read an older hour.
  Query(db_, "UPDATE archive_gvras SET p = 99 WHERE h = 11");
  Query(db_,
        "INSERT INTO archive_gvras (serial, channel, period, dt, h, p) "
        "VALUES ('777', 1, 'h', '2026-02-01', 3, 1)");
  const MirrorResult r = store.Send("777", MirrorScope{});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.rowsChanged, 1);
  EXPECT_EQ(Query(db_, "SELECT p FROM archive_gvras WHERE h = 11"), "0.512");
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_gvras WHERE period = 'h'"), "6");
}

TEST_F(MirrorTest, ADownloadSendsFromTheFirstKeyItWrote) {
  Folder f;
  f.WriteArchives(30);
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  ASSERT_TRUE(store.Open()) << store.Error();
  MirrorScope scope;
  scope.everything = false;
  scope.archiveSince[{1, ArchivePeriod::Hourly}] =
      EncodeDate(2026, 3, 2);  // hours 10.. of 1 March left out
  const MirrorResult r = store.Send("777", scope);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.rowsSent, 16);  // 2 March 0:00 .. 15:00 of the key dates
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_gvras"), "16");
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_gvsu"), "0");
}

TEST_F(MirrorTest, SchemaIsAppliedOnceAndANewerOneIsRefused) {
  std::vector<std::thread> starters;
  std::atomic<int> opened{0};
  for (int i = 0; i < 3; ++i) {
    starters.emplace_back([&] {
      PgConnection c;
      if (c.Connect(Url()) && StoreSchema::Ensure(c).ok) ++opened;
    });
  }
  for (auto& t : starters) t.join();
  EXPECT_EQ(opened.load(), 3);
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM schema_version"),
            std::to_string(StoreSchema::Files().size()));

  Query(db_, "INSERT INTO schema_version (version, file) VALUES (999, '999_future.sql')");
  Folder f;
  f.WriteArchives(1);
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  EXPECT_FALSE(store.Open());
  EXPECT_NE(store.Error().find("новее"), std::string::npos) << store.Error();
  EXPECT_NE(store.Error().find("999"), std::string::npos) << store.Error();
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM device"), "0");
}

TEST_F(MirrorTest, TwoWritersOfOneDeviceEndWithItsRows) {
  Folder a, b;
  a.WriteArchives(48);
  b.WriteArchives(48);
  std::atomic<int> failures{0};
  auto writer = [&](Folder& f) {
    CentralStore store(Url(), f.DataDir(), f.DevDir());
    if (!store.Open()) {
      ++failures;
      return;
    }
    for (int i = 0; i < 5; ++i) {
      if (!store.Send("777", MirrorScope{}).ok) ++failures;
    }
  };
  std::thread ta(writer, std::ref(a)), tb(writer, std::ref(b));
  ta.join();
  tb.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_gvras"), "49");
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM archive_par"), "48");
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM device"), "1");
}

struct BadUrlCase {
  const char* what;
  std::string url;
};

TEST_F(MirrorTest, AServerThatRefusesIsToldAndNothingIsTouched) {
  const int port = Server::Get().Port();
  const std::vector<BadUrlCase> cases = {
      {"wrong password",
       "postgresql://vorn:not-the-password@127.0.0.1:" + std::to_string(port) + "/" + db_},
      {"wrong host", "postgresql://vorn@127.0.0.1:1/" + db_},
      {"wrong database", Server::Get().Url("no_such_db")},
      {"no URL scheme", "vorn@127.0.0.1/" + db_},
  };
  for (const BadUrlCase& c : cases) {
    SCOPED_TRACE(c.what);
    Folder f;
    f.WriteArchives(1);
    CentralStore store(c.url, f.DataDir(), f.DevDir());
    EXPECT_FALSE(store.Open());
    EXPECT_FALSE(store.Error().empty());
    EXPECT_EQ(store.Error().find("not-the-password"), std::string::npos) << store.Error();
    EXPECT_FALSE(IsStorePending(f.DataDir(), "777"));
  }
  EXPECT_EQ(Query(db_, "SELECT to_regclass('device') IS NULL"), "t");
}

TEST_F(MirrorTest, AFailedSendMarksThePendingDeviceAndTheNextClearsIt) {
  Folder f;
  f.WriteArchives(3);
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  ASSERT_TRUE(store.Open()) << store.Error();
  // The server loses its tables under the open connection: the send fails.
  Query(db_, "ALTER TABLE archive_gvras RENAME TO gone");
  const MirrorResult r = store.Send("777", MirrorScope{});
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(IsStorePending(f.DataDir(), "777"));
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM device"), "0");  // the transaction was undone
  Query(db_, "ALTER TABLE gone RENAME TO archive_gvras");
  ASSERT_TRUE(store.Send("777", MirrorScope{}).ok);
  EXPECT_FALSE(IsStorePending(f.DataDir(), "777"));
}

// Several connections at once: every device exactly once on the server, each
// reported once, and a second run finds nothing to change.
TEST_F(MirrorTest, ASyncOverSeveralConnectionsSendsEveryDeviceOnce) {
  Folder f;
  f.WriteArchives(5);
  const std::vector<std::string> serials = {"777", "778", "779", "780", "781"};
  for (size_t i = 1; i < serials.size(); ++i) f.CloneDevice(serials[i]);
  ASSERT_EQ(LocalDeviceSerials(f.DataDir()), serials);
  const long long perDevice = DeviceMirror::LocalRows(f.DataDir(), f.DevDir(), "777").Total();
  ASSERT_GT(perDevice, 0);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    StoreSync sync(Url(), f.DataDir(), f.DevDir());
    std::vector<int> started(serials.size()), done(serials.size());
    long long changed = 0;
    ASSERT_TRUE(sync.Run(
        serials, 3, [&](size_t i, const std::string&) { ++started[i]; },
        [&](size_t i, const std::string& s, const MirrorResult& r) {
          ++done[i];
          EXPECT_EQ(s, serials[i]);
          EXPECT_TRUE(r.ok) << r.error;
          changed += r.rowsChanged;
        }))
        << sync.Error();
    EXPECT_EQ(sync.Jobs(), 3);
    EXPECT_FALSE(sync.ServerLost());
    EXPECT_EQ(started, std::vector<int>(serials.size(), 1));
    EXPECT_EQ(done, std::vector<int>(serials.size(), 1));
    if (pass == 0) {
      EXPECT_GT(changed, 0);
    } else {
      EXPECT_EQ(changed, 0);
    }
  }
  CentralStore store(Url(), f.DataDir(), f.DevDir());
  ASSERT_TRUE(store.Open()) << store.Error();
  for (const std::string& s : serials) {
    DeviceRowCounts server;
    ASSERT_TRUE(store.ServerRows(s, server)) << store.Error();
    EXPECT_EQ(server.archive, DeviceMirror::LocalRows(f.DataDir(), f.DevDir(), s).archive) << s;
  }
  EXPECT_EQ(Query(db_, "SELECT count(*) FROM device"), std::to_string(serials.size()));
}

TEST_F(MirrorTest, ASyncThatCannotConnectSaysWhyAndMarksNothing) {
  Folder f;
  f.WriteArchives(1);
  StoreSync sync(Server::Get().Url("no_such_db"), f.DataDir(), f.DevDir());
  int calls = 0;
  EXPECT_FALSE(sync.Run({"777"}, 2, nullptr,
                        [&](size_t, const std::string&, const MirrorResult&) { ++calls; }));
  EXPECT_FALSE(sync.Error().empty());
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(IsStorePending(f.DataDir(), "777"));
}

TEST(StoreUrl, PasswordsNeverShow) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://vorn:secret@db.example/vorn", "postgresql://vorn@db.example/vorn"},
      {"postgresql://vorn@db.example:5433/vorn", "postgresql://vorn@db.example:5433/vorn"},
      {"postgres://u:p%40ss@h/d?sslmode=require", "postgres://u@h/d?sslmode=require"},
      {"postgresql://h/d?password=secret&sslmode=require", "postgresql://h/d?sslmode=require"},
      {"postgresql://h/d?sslmode=require&password=secret", "postgresql://h/d?sslmode=require"},
      {"postgresql://h:5432/d", "postgresql://h:5432/d"},
  };
  for (auto [url, shown] : cases) EXPECT_EQ(RedactStoreUrl(url), shown) << url;
  EXPECT_EQ(StoreConnInfo("postgresql://h/d"), "postgresql://h/d?connect_timeout=5");
  EXPECT_EQ(StoreConnInfo("postgresql://h/d?connect_timeout=2"),
            "postgresql://h/d?connect_timeout=2");
  EXPECT_TRUE(IsStoreUrl("postgres://h/d"));
  EXPECT_FALSE(IsStoreUrl("mysql://h/d"));
}

}  // namespace
}  // namespace vorn
