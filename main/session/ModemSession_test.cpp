// The modem workflows against a simulated modem with a simulated device
// behind it, on an in-process line: a download dials, reads and hangs up and
// stores what a cable download stores; the polling list runs over it with a
// dead line among live ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "common/dbf/DbfTable.h"
#include "main/session/PollingRun.h"
#include "testing/SessionWorld.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The session fixture dialling by the settings record's rules.
struct World : SessionWorld {
  explicit World(std::optional<sim::ModemOptions> modem) : SessionWorld(modem) {
    ini.SetLinkType(modem ? TIniRecord::kLinkModem : TIniRecord::kLinkDirect);
    ini.SetPulseDial(false);
    ini.SetModemWaitTime(60);
    session.SetStoredPhone([] { return std::string(); });
  }
  DownloadOptions Options() {
    DownloadOptions o = SessionWorld::Options(2);
    o.readParamArchive = true;
    return o;
  }
  // Every table of the device as rows of raw records.
  std::map<std::string, std::vector<std::string>> TableRows() {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& e : fs::directory_iterator(Tables())) {
      DbfTable t;
      std::vector<DbfRecord> rows;
      EXPECT_TRUE(t.Open(e.path().string(), DbfOpenMode::ReadOnly).ok());
      EXPECT_TRUE(t.Select(DbfQuery(), rows).ok());
      for (const DbfRecord& r : rows) out[e.path().filename().string()].push_back(r.Raw());
    }
    return out;
  }
};

TEST(ModemSession, DownloadOverTheModemStoresWhatTheCableStores) {
  World cable(std::nullopt);
  ASSERT_EQ(cable.session.Download(cable.Options(), cable.request).abort, AbortCode::None);

  World modem(sim::ModemOptions{});
  modem.request.usePhone = true;
  modem.request.phone = "84951234567";
  modem.dialogs.defaultAnswer = 2;  // do not store the number with the device
  const DownloadOutcome out = modem.session.Download(modem.Options(), modem.request);
  EXPECT_EQ(out.abort, AbortCode::None);
  EXPECT_EQ(out.serial, "12345");
  EXPECT_EQ(modem.TableRows(), cable.TableRows());
  ASSERT_EQ(modem.line.Modem()->Dials().size(), 1u);
  EXPECT_EQ(modem.line.Modem()->Dials()[0].number, "84951234567");
  EXPECT_EQ(modem.line.Modem()->Dials()[0].mode, sim::DialMode::Tone);
  // The call ends with the download.
  EXPECT_FALSE(modem.line.Modem()->Carrier(modem.clock.MonotonicMs()));
  EXPECT_EQ(modem.session.Link().Port(), nullptr);
  EXPECT_FALSE(modem.fields.ModemConnected);
  const std::string hostBytes(modem.line.HostBytes().begin(), modem.line.HostBytes().end());
  EXPECT_EQ(hostBytes.rfind("AT\rATD84951234567\r", 0), 0u);
  EXPECT_EQ(hostBytes.substr(hostBytes.size() - 7), "+++ATH\r");
}

TEST(ModemSession, FailedDialsStopTheDownload) {
  struct Case {
    sim::ModemAnswer answer;
    std::string number;
    AbortCode abort;
    std::string box;
  } cases[] = {
      {sim::ModemAnswer::Busy, "222", AbortCode::ModemFailed,
       "Ошибка 5: Не могу соединится с удаленным модемом (BUSY)"},
      {sim::ModemAnswer::NoCarrier, "222", AbortCode::ModemFailed,
       "Ошибка 4: Не могу соединится с удаленным модемом (NO CARRIER)"},
      {sim::ModemAnswer::Connect9600, "", AbortCode::NoTelephone,
       "Введите телефон по которому следует дозвонится"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    sim::ModemOptions o;
    o.answer = c.answer;
    World w(o);
    w.request.usePhone = true;
    w.request.phone = c.number;
    const DownloadOutcome out = w.session.Download(w.Options(), w.request);
    EXPECT_EQ(out.abort, c.abort);
    EXPECT_TRUE(out.serial.empty());
    ASSERT_FALSE(w.dialogs.calls.empty());
    EXPECT_EQ(w.dialogs.calls.front().text, c.box);
    EXPECT_FALSE(w.line.Protocol().InSession());
  }
}

TEST(ModemSession, PollingListOverTheModem) {
  sim::ModemOptions o;
  o.numbers = {{"222", sim::ModemAnswer::Busy}};
  World w(o);
  PollingList list;
  list.Add("12345", "Котельная", "111");
  list.Add("54321", "Насосная", "222");  // a dead line
  list.Add("0000", "Новый", "333");      // the same device, added by hand
  PollingRun run(w.session, list, w.request);
  std::vector<std::string> lines;
  PollingHooks hooks;
  hooks.download = [&] { return w.session.Download(w.Options(), w.request); };
  hooks.statusLine = [&](const std::string& t) { lines.push_back(t); };
  run.Run(PollMode::FromStart, 0, LinkKind::RS232M, hooks);

  EXPECT_EQ(run.Status(1), PollStatus::Polled);
  EXPECT_EQ(run.Status(2), PollStatus::NotPolled);
  EXPECT_EQ(run.Status(3), PollStatus::Polled);
  EXPECT_FALSE(list.Entry(1).LastPollDate.empty());
  EXPECT_TRUE(list.Entry(2).LastPollDate.empty());
  EXPECT_EQ(list.Entry(3).SerialNo, "12345");
  std::vector<std::string> dialled;
  for (const auto& d : w.line.Modem()->Dials()) dialled.push_back(d.number);
  EXPECT_EQ(dialled, (std::vector<std::string>{"111", "222", "333"}));
  // Unattended: only a device new to the registry asks about its number,
  // and that question closes by itself; a known one keeps its number unasked.
  ASSERT_EQ(w.dialogs.Count(DialogCall::Kind::Question), 1u);
  for (const DialogCall& c : w.dialogs.calls) {
    if (c.kind == DialogCall::Kind::Question) {
      EXPECT_EQ(c.text, "Запомнить телефонный номер 111 за прибором 12345?");
      EXPECT_EQ(c.countdown, 10);
    }
  }
  EXPECT_TRUE(w.dialogs.Saw("BUSY"));
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Внимение по адресу 333 находится прибор:12345 ,а не 0000"),
            lines.end());
  // The registry remembered the number the device answered on.
  EXPECT_FALSE(w.fields.BatchPolling);
}

}  // namespace
}  // namespace vorn
