// The polling loops over a list of devices, with a download that plays each
// device's outcome: statuses, poll dates, serials learnt, the status line.
#include "main/session/PollingRun.h"

#include <gtest/gtest.h>

#include <map>

#include "testing/FakeClock.h"
#include "testing/RecordingDialogs.h"
#include "testing/RecordingTransferView.h"

namespace vorn {
namespace {

// One scripted answer for a number or address: the abort code the download ends with and the
// serial it reports. An empty serial leaves `current.serial` as it was.
struct Device {
  AbortCode outcome = AbortCode::None;
  std::string serial;  // what the download finds there
};

// Builds a polling run with four rows, a fake clock and recording dialogs and view. The download
// hook plays each row's outcome from `devices`, so a test only edits that map or wraps the hook.
struct PollWorld {
  // Each download advances the clock by one minute from 09:30:00. After three downloads the rows
  // are dated 09:31, 09:32 and 09:33.
  FakeClock clock{EncodeDate(2026, 12, 16) + EncodeTime(9, 30, 0)};
  RecordingDialogs dialogs;
  RecordingTransferView view;
  NullEventPump pump;
  Host host{clock, pump, dialogs, view};
  LinkFields fields;
  PollingList list;
  RegisterRequest request;
  CurrentDevice current;
  TIniRecord ini;
  DeviceSession session{host, ini, fields, current, "/nonexistent"};
  PollingRun run{session, list, request};

  std::map<std::string, Device> devices;  // by number or address
  std::vector<std::string> reached;       // numbers dialled / addresses polled
  std::vector<std::string> lines;         // status line texts
  std::vector<bool> batchDuringDownload;
  PollingHooks hooks;

  PollWorld() {
    list.Add("1001", "Котельная", "111");
    list.Add("1002", "Насосная", "222");  // dead
    list.Add("1003", "Склад", "333");
    // The `false` switches row 3 off. Every mode in these tests leaves it "Пропущен" and never
    // dials it.
    list.Edit(3, "Склад", "333", false);
    // Row 4 has serial "0000", added by hand. Its number 444 answers with serial 777, so the run
    // both learns the serial and warns about the mismatch.
    list.Add("0000", "Новый", "444");
    devices = {{"111", {AbortCode::None, "1001"}},
               {"222", {AbortCode::ModemFailed, ""}},
               {"333", {AbortCode::None, "1003"}},
               {"444", {AbortCode::None, "777"}}};
    // Stands in for the real download. It records whether batch mode was on, resets the abort code
    // as a download start would, then reports the scripted outcome through both `host.AbortCode`
    // and the returned value.
    hooks.download = [this] {
      batchDuringDownload.push_back(fields.BatchPolling);
      host.AbortCode = AbortCode::None;  // as the download command starts
      // The run picks phone or address through `request` and `fields`, so this key shows which one
      // it chose. Over RS485 the address is keyed by its decimal text.
      const std::string at =
          request.usePhone ? request.phone : std::to_string(fields.DeviceAddress);
      reached.push_back(at);
      clock.Advance(60'000);
      // A number missing from the map behaves as a device that never answers.
      const Device d = devices.count(at) ? devices[at] : Device{AbortCode::NoAnswer, ""};
      host.AbortCode = d.outcome;
      if (!d.serial.empty()) current.serial = d.serial;
      DownloadOutcome out;
      out.abort = d.outcome;
      out.serial = d.serial;
      return out;
    };
    hooks.statusLine = [this](const std::string& t) { lines.push_back(t); };
  }
  // Texts of the row statuses, read from row 1 to `Count()` because rows are 1-based.
  std::vector<std::string> Statuses() const {
    std::vector<std::string> out;
    for (int n = 1; n <= list.Count(); ++n) out.emplace_back(PollStatusText(run.Status(n)));
    return out;
  }
};

// Over the modem rows 1, 2 and 4 are dialled. The dead row 2 stays undated, and the switched-off
// row 3 is neither dialled nor dated.
TEST(PollingRun, FromStartOverTheModem) {
  PollWorld w;
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.hooks);

  EXPECT_EQ(w.reached, (std::vector<std::string>{"111", "222", "444"}));
  EXPECT_EQ(w.Statuses(),
            (std::vector<std::string>{"Опрошен", "Не опрошен", "Пропущен", "Опрошен"}));
  EXPECT_EQ(w.list.Entry(1).LastPollDate, "16.12.2026 09:31:00");
  EXPECT_EQ(w.list.Entry(2).LastPollDate, "");
  EXPECT_EQ(w.list.Entry(3).LastPollDate, "");
  EXPECT_EQ(w.list.Entry(4).LastPollDate, "16.12.2026 09:33:00");
  // The device added by hand is known after its first poll.
  EXPECT_EQ(w.list.Entry(4).SerialNo, "777");
  // The run leaves the request back on the address once it ends.
  EXPECT_FALSE(w.request.usePhone);
  EXPECT_EQ(w.lines, (std::vector<std::string>{
                         "Ведется опрос прибора:1001",
                         "Ведется опрос прибора:1002",
                         "Прибор 1002 не опрошен",
                         "Ведется опрос прибора:0000",
                         "Внимение по адресу 444 находится прибор:777 ,а не 0000",
                         "Опрос окончен",
                     }));
  // Batch mode is on during each of the three downloads and off again after the run.
  EXPECT_EQ(w.batchDuringDownload, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(w.fields.BatchPolling);
  // The serial mismatch on row 4 reaches the status line only, with no dialog.
  EXPECT_TRUE(w.dialogs.calls.empty());

  // Again from the start: only what was not polled.
  w.reached.clear();
  // Row 2 now answers. A second run from the start dials only the row not yet polled.
  w.devices["222"] = {AbortCode::None, "1002"};
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.hooks);
  EXPECT_EQ(w.reached, std::vector<std::string>{"222"});
  EXPECT_EQ(w.Statuses(), (std::vector<std::string>{"Опрошен", "Опрошен", "Пропущен", "Опрошен"}));

  // Cleared statuses poll everything again.
  w.run.ClearStatuses();
  w.reached.clear();
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.hooks);
  EXPECT_EQ(w.reached, (std::vector<std::string>{"111", "222", "444"}));
}

// Row 1 is marked polled before each case. "From selected" starts at the selection, or at row 1
// when nothing is selected, and skips polled rows. "Selected only" polls the one row even if
// already polled, treats 0 as row 1, and does nothing past the list end or on a row switched off.
TEST(PollingRun, SelectedModes) {
  struct Case {
    PollMode mode;
    int selected;
    std::vector<std::string> reached;
  } cases[] = {
      {PollMode::FromSelected, 2, {"222", "444"}},  // row 1 was polled before: not before 2 anyway
      {PollMode::FromSelected, 0, {"222", "444"}},  // none selected: from the first, polled skipped
      {PollMode::SelectedOnly, 1, {"111"}},         // polled again
      {PollMode::SelectedOnly, 3, {}},              // "Выкл": skipped even so
      {PollMode::SelectedOnly, 0, {"111"}},
      {PollMode::SelectedOnly, 9, {}},  // below the list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    PollWorld w;
    w.run.SetStatus(1, PollStatus::Polled);
    w.run.Run(c.mode, c.selected, LinkKind::RS232M, w.hooks);
    EXPECT_EQ(w.reached, c.reached);
    if (c.selected == 3) {
      EXPECT_EQ(w.Statuses()[2], "Пропущен");
    }
  }
}

// One case per download ending. `dated` means row 1 got a poll date, and `goesOn` means a second
// row was dialled.
TEST(PollingRun, OutcomesOfOnePoll) {
  struct Case {
    AbortCode outcome;
    bool userAbort;
    std::string status;
    bool dated;
    bool goesOn;
    bool notSaved = false;
  } cases[] = {
      {AbortCode::None, false, "Опрошен", true, true},
      {AbortCode::LinkFailed, false, "Не опрошен", false, true},
      {AbortCode::NoAnswer, false, "Не опрошен", false, true},
      {AbortCode::ModemFailed, false, "Не опрошен", false, true},
      {AbortCode::NoTelephone, false, "Не опрошен", false, true},
      {AbortCode::Stopped, false, "Опрос прерван", false, false},
      // Stopped after the transfer went through: it counts, and the run ends.
      {AbortCode::None, true, "Опрос прерван", true, false},
      // Read whole but not all stored: not polled, and not dated.
      {AbortCode::None, false, "Не опрошен", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.outcome));
    PollWorld w;
    w.devices["111"] = {c.outcome, "1001"};
    auto download = w.hooks.download;
    // Wraps the scripted download. It can raise the user abort after the transfer succeeded, or
    // add a not-saved message, but only for row 1's serial 1001.
    w.hooks.download = [&w, &c, download] {
      DownloadOutcome out = download();
      if (c.userAbort) w.host.UserAbort = true;
      if (c.notSaved && out.serial == "1001") out.notSaved = {"Ошибка записи файла V2_1001.vc"};
      return out;
    };
    w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.hooks);
    EXPECT_EQ(w.Statuses()[0], c.status);
    EXPECT_EQ(!w.list.Entry(1).LastPollDate.empty(), c.dated);
    EXPECT_EQ(w.reached.size() > 1, c.goesOn);
    if (!c.goesOn) {
      EXPECT_NE(
          std::find(w.lines.begin(), w.lines.end(), "Опрос прибора 1001 прерван пользователем"),
          w.lines.end());
    }
    // The "данные не сохранены" line appears exactly in the not-saved case.
    EXPECT_EQ(std::find(w.lines.begin(), w.lines.end(),
                        "Прибор 1001 не опрошен: данные не сохранены") != w.lines.end(),
              c.notSaved);
  }
}

// Over RS485 a row's number is taken as the device address. Rows with no usable address ("не
// адрес" and row 4's 444) poll the connection window's address 5 instead.
TEST(PollingRun, OverRs485TheEntryIsTheDeviceAddress) {
  PollWorld w;
  w.list.Edit(1, "Котельная", "17", true);
  w.list.Edit(2, "Насосная", "не адрес", true);
  w.fields.DeviceAddress = 5;  // the connection window's address
  w.devices = {{"17", {AbortCode::None, "1001"}}, {"5", {AbortCode::None, "1002"}}};
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS485, w.hooks);
  // Entries without a usable address ("не адрес", 444) poll the window's.
  EXPECT_EQ(w.reached, (std::vector<std::string>{"17", "5", "5"}));
  EXPECT_FALSE(w.request.usePhone);
  // The window's own address is left as it was.
  EXPECT_EQ(w.fields.DeviceAddress, 5);
}

// During a row's download `PollingAddress` holds that row's address, or 0 where the row has none.
// It is 0 again after the run.
TEST(PollingRun, TheEntryAddressWinsWhileItIsPolled) {
  PollWorld w;
  w.list.Edit(1, "Котельная", "17", true);
  w.list.Edit(2, "Насосная", "не адрес", true);
  std::vector<int> during;
  auto download = w.hooks.download;
  w.hooks.download = [&] {
    during.push_back(w.fields.PollingAddress);
    return download();
  };
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS485, w.hooks);
  EXPECT_EQ(during, (std::vector<int>{17, 0, 0}));
  EXPECT_EQ(w.fields.PollingAddress, 0);  // the window's address again after the run
}

// Serial 5555 answers at row 1's number. The warning is kept on the row and shown on the status
// line, but the row keeps its serial 1001.
TEST(PollingRun, AnotherDeviceAtTheNumberStaysOnTheRow) {
  PollWorld w;
  w.devices["111"] = {AbortCode::None, "5555"};
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.hooks);
  const std::string warning = "Внимение по адресу 111 находится прибор:5555 ,а не 1001";
  EXPECT_EQ(w.run.Warning(1), warning);
  EXPECT_EQ(w.run.Warning(4), "");  // added by hand: its device was not known
  EXPECT_EQ(w.list.Entry(1).SerialNo, "1001");
  EXPECT_NE(std::find(w.lines.begin(), w.lines.end(), warning), w.lines.end());
  EXPECT_TRUE(w.dialogs.calls.empty());
}

// An empty list gives neither the refusal dialog nor the closing status line, even over RS232
// where a full list is refused.
TEST(PollingRun, AnEmptyListIsNeitherRefusedNorFinished) {
  for (const LinkKind type : {LinkKind::RS232, LinkKind::RS232M, LinkKind::RS485}) {
    PollWorld w;
    w.list.Clear();
    w.run.Run(PollMode::FromStart, 0, type, w.hooks);
    EXPECT_TRUE(w.dialogs.calls.empty()) << type;
    EXPECT_TRUE(w.lines.empty()) << type;
  }
}

// A plain RS232 link is refused with one dialog before any row is touched. Statuses stay empty and
// batch mode is never switched on.
TEST(PollingRun, CableLinkRefusesToPoll) {
  PollWorld w;
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232, w.hooks);
  EXPECT_TRUE(w.reached.empty());
  EXPECT_EQ(w.dialogs.Texts(), std::vector<std::string>{PollingRun::kOnlyModemOrRs485});
  EXPECT_FALSE(w.fields.BatchPolling);
  EXPECT_EQ(w.Statuses(), (std::vector<std::string>{"", "", "", ""}));
}

// `Stop` during the first download ends the run after that row. The row counts as interrupted with
// no date, and row 2 keeps its empty status.
TEST(PollingRun, StopEndsTheRunAfterTheCurrentEntry) {
  PollWorld w;
  auto download = w.hooks.download;
  w.hooks.download = [&w, download] {
    DownloadOutcome out = download();
    if (w.reached.size() == 1) w.run.Stop();  // "преравать" while polling the first
    out.abort = w.host.AbortCode;             // the download ends on the stop it saw
    return out;
  };
  w.run.Run(PollMode::FromStart, 0, LinkKind::RS232M, w.hooks);
  EXPECT_EQ(w.reached, std::vector<std::string>{"111"});
  EXPECT_EQ(w.Statuses()[0], "Опрос прерван");
  EXPECT_EQ(w.list.Entry(1).LastPollDate, "");
  EXPECT_EQ(w.Statuses()[1], "");
}

}  // namespace
}  // namespace vorn
