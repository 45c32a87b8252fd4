// A polling run over several lines, each a thread with a fake download that
// plays the device at the number it is given.
#include "main/session/PollingLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "testing/FakeClock.h"

namespace vorn {
namespace {

struct Device {
  AbortCode outcome = AbortCode::None;
  std::string serial;
};

struct LinesWorld {
  FakeClock clock{EncodeDate(2026, 12, 16) + EncodeTime(2, 0, 0)};
  PollingList list;
  std::mutex writes;
  PollingLines run{clock, list, writes};
  std::map<std::string, Device> devices;  // by number
  std::vector<PollLine> lines;
  PollingLinesHooks hooks;

  std::mutex seen;  // guards what the downloads record
  std::set<std::string> inProgress;
  bool shared = false;  // two lines reached one number at once
  std::vector<PolledEntry> done;
  std::vector<int> failedLines;

  explicit LinesWorld(int lineCount) {
    for (int i = 0; i < lineCount; ++i) {
      PollLine l;
      l.name = "COM" + std::to_string(i + 1);
      l.download = [this](const PollTarget& t) { return Play(t); };
      lines.push_back(l);
    }
    hooks.finished = [this](const PolledEntry& e) { done.push_back(e); };
    hooks.lineFailed = [this](int line, const std::string&) { failedLines.push_back(line); };
  }
  LineOutcome Play(const PollTarget& t) {
    {
      std::lock_guard lock(seen);
      if (!inProgress.insert(t.phone).second) shared = true;
    }
    std::this_thread::yield();
    LineOutcome out;
    const auto it = devices.find(t.phone);
    const Device d = it == devices.end() ? Device{AbortCode::ModemFailed, ""} : it->second;
    out.download.abort = d.outcome;
    out.download.serial = d.serial;
    out.rowsWritten = d.outcome == AbortCode::None ? 24 : 0;
    std::lock_guard lock(seen);
    inProgress.erase(t.phone);
    return out;
  }
  void Add(const std::string& serial, const std::string& phone, AbortCode outcome,
           const std::string& found) {
    list.Add(serial, "Объект " + phone, phone);
    devices[phone] = {outcome, found};
  }
  std::map<int, PolledEntry> ByEntry() const {
    std::map<int, PolledEntry> m;
    for (const PolledEntry& e : done) m[e.entry] = e;
    return m;
  }
};

TEST(PollingLines, EveryEntryOnceAndNoDeviceOnTwoLines) {
  LinesWorld w(3);
  for (int i = 1; i <= 12; ++i) {
    const std::string s = std::to_string(1000 + i);
    w.Add(s, std::to_string(100 + i), i == 5 ? AbortCode::ModemFailed : AbortCode::None, s);
  }
  // The same modem number twice: its two entries must never run side by side.
  w.list.Add("1013", "Тот же узел", "101");
  w.list.Add("0000", "Новый", "777");
  w.devices["777"] = {AbortCode::None, "4242"};
  w.list.Edit(3, "Объект 103", "103", false);

  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.lines, w.hooks);

  EXPECT_FALSE(w.shared);
  const auto by = w.ByEntry();
  EXPECT_EQ(w.done.size(), 13u);  // every "Вкл" entry once, entry 3 skipped
  EXPECT_EQ(by.count(3), 0u);
  EXPECT_EQ(w.run.Status(3), PollStatus::Skipped);
  EXPECT_EQ(by.at(5).status, PollStatus::NotPolled);
  EXPECT_EQ(w.list.Entry(5).LastPollDate, "");
  EXPECT_EQ(by.at(1).status, PollStatus::Polled);
  EXPECT_EQ(by.at(1).rowsWritten, 24);
  EXPECT_EQ(w.list.Entry(1).LastPollDate, "16.12.2026 02:00:00");
  // The entry added by hand learnt its serial; a known entry at a number
  // where another device answers carries the warning.
  EXPECT_EQ(w.list.Entry(14).SerialNo, "4242");
  EXPECT_TRUE(by.at(14).learnt);
  EXPECT_FALSE(by.at(13).learnt);
  EXPECT_EQ(by.at(13).warning, "Внимение по адресу 101 находится прибор:1001 ,а не 1013");
  for (const auto& [n, e] : by) {
    EXPECT_GE(e.line, 0);
    EXPECT_LT(e.line, 3);
  }
  // Polled rows are not polled again by the next "с начала".
  w.done.clear();
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.lines, w.hooks);
  ASSERT_EQ(w.done.size(), 1u);
  EXPECT_EQ(w.done[0].entry, 5);
}

TEST(PollingLines, ASlowDeviceHoldsOneLineOnly) {
  LinesWorld w(2);
  for (int i = 1; i <= 6; ++i) {
    w.Add(std::to_string(2000 + i), std::to_string(200 + i), AbortCode::None,
          std::to_string(2000 + i));
  }
  // The first device answers only once every other entry is done: the other
  // line must have carried them all meanwhile.
  std::mutex m;
  std::condition_variable cv;
  int others = 0;
  w.hooks.finished = [&](const PolledEntry& e) {
    w.done.push_back(e);
    std::lock_guard lock(m);
    ++others;
    cv.notify_all();
  };
  auto play = w.lines[0].download;
  for (PollLine& l : w.lines) {
    l.download = [&, play](const PollTarget& t) {
      if (t.phone == "201") {
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return others == 5; }));
      }
      return play(t);
    };
  }
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.lines, w.hooks);
  const auto by = w.ByEntry();
  ASSERT_EQ(by.size(), 6u);
  const int slowLine = by.at(1).line;
  for (int n = 2; n <= 6; ++n) EXPECT_NE(by.at(n).line, slowLine) << n;
  EXPECT_EQ(w.done.back().entry, 1);
}

TEST(PollingLines, ADeadLineLeavesItsEntriesToTheOthers) {
  struct Case {
    int lines;
    std::vector<int> dead;
    bool portFails;  // else the line's modem never connects: every entry fails on it
    PollStatus expected;
  } cases[] = {
      {4, {0}, true, PollStatus::Polled},       {4, {1, 3}, true, PollStatus::Polled},
      {2, {0, 1}, true, PollStatus::NotPolled},  // nothing left to poll with
      {4, {2}, false, PollStatus::Polled},      {3, {1}, false, PollStatus::Polled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.dead.size() << " dead");
    LinesWorld w(c.lines);
    for (int i = 1; i <= 10; ++i) {
      w.Add(std::to_string(3000 + i), std::to_string(300 + i), AbortCode::None,
            std::to_string(3000 + i));
    }
    for (const int d : c.dead) {
      w.lines[static_cast<size_t>(d)].download = [&c](const PollTarget&) {
        LineOutcome out;
        out.download.abort = AbortCode::ModemFailed;
        out.lineFailed = c.portFails;
        out.lineError = "cannot use the port";
        return out;
      };
    }
    w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.lines, w.hooks);
    const auto by = w.ByEntry();
    ASSERT_EQ(by.size(), 10u);
    for (const auto& [n, e] : by) {
      EXPECT_EQ(e.status, c.expected) << n;
      if (e.status == PollStatus::Polled) {
        EXPECT_EQ(std::count(c.dead.begin(), c.dead.end(), e.line), 0) << n;
      }
    }
    std::vector<int> failed = w.failedLines;
    std::sort(failed.begin(), failed.end());
    // A dead line is given up at its first entry, a line whose modem never
    // connects once another line polled what it could not; a quick run may
    // end before either happens.
    for (const int l : failed) EXPECT_EQ(std::count(c.dead.begin(), c.dead.end(), l), 1);
    if (c.expected == PollStatus::NotPolled) {
      EXPECT_EQ(failed, c.dead);
    }
  }
}

TEST(PollingLines, NothingToPollOrNotThisLink) {
  LinesWorld empty(2);
  std::vector<std::string> refusals;
  empty.hooks.refused = [&](const std::string& t) { refusals.push_back(t); };
  empty.run.Run(PollMode::FromStart, 0, LinkKind::RS232, empty.lines, empty.hooks);
  EXPECT_TRUE(refusals.empty());  // an empty list has nothing to refuse
  EXPECT_TRUE(empty.done.empty());

  LinesWorld cable(2);
  cable.Add("1001", "111", AbortCode::None, "1001");
  cable.hooks.refused = [&](const std::string& t) { refusals.push_back(t); };
  cable.run.Run(PollMode::FromStart, 0, LinkKind::RS232, cable.lines, cable.hooks);
  EXPECT_EQ(refusals, std::vector<std::string>{PollingRun::kOnlyModemOrRs485});
  EXPECT_TRUE(cable.done.empty());
}

TEST(PollingLines, Rs485EntriesGiveTheirAddress) {
  LinesWorld w(1);
  w.list.Add("20005", "Узел 5", "5");
  w.list.Add("20007", "Узел 7", " 7 ");
  w.list.Add("20009", "Без адреса", "адрес");
  std::vector<int> reached;
  w.lines[0].download = [&](const PollTarget& t) {
    reached.push_back(t.address);
    LineOutcome out;
    out.download.serial = std::to_string(20000 + t.address);
    return out;
  };
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS485, w.lines, w.hooks);
  EXPECT_EQ(reached, (std::vector<int>{5, 7, 0}));
}

TEST(PollingLines, StopTakesNoFurtherEntry) {
  LinesWorld w(2);
  for (int i = 1; i <= 8; ++i) {
    w.Add(std::to_string(4000 + i), std::to_string(400 + i), AbortCode::None,
          std::to_string(4000 + i));
  }
  std::atomic<int> stops{0};
  for (PollLine& l : w.lines) {
    auto play = l.download;
    l.download = [&w, play](const PollTarget& t) {
      if (t.entry == 2) w.run.Stop();
      return play(t);
    };
    l.stop = [&stops] { ++stops; };
  }
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.lines, w.hooks);
  EXPECT_LE(w.done.size(), 3u);  // at most what was running when the stop came
  EXPECT_EQ(stops.load(), 2);
  for (const PolledEntry& e : w.done) {
    if (e.entry == 2) {
      EXPECT_EQ(e.status, PollStatus::Stopped);
    }
  }
}

}  // namespace
}  // namespace vorn
