/*
 * Drives a batch poll over the polling list. Run picks the range of entries from the mode and the
 * selected row. PollEntry downloads one entry at a time, over the modem by dialling the entry's
 * number or over RS-485 by addressing its device. Each outcome passes through JudgePoll, which
 * gives the row status, whether to date the entry and whether to stop the loop. Row statuses and
 * mismatch warnings stay in PollingRun, while learnt serials and poll dates are written back into
 * the PollingList.
 */
#include "main/session/PollingRun.h"

#include <exception>

#include "common/DateTime.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

// Network addresses of a Modbus network.
bool ParseAddress(std::string_view text, int& address) {
  // Accepts only whole numbers from 1 to 247 after trimming spaces; on failure address is left
  // untouched.
  long long v = 0;
  if (!TryStrToInt(std::string(TrimSpaces(text)), v) || v < 1 || v > 247) return false;
  address = static_cast<int>(v);
  return true;
}

}  // namespace

std::string_view PollStatusText(PollStatus status) {
  switch (status) {
    case PollStatus::None:
      return "";
    case PollStatus::Skipped:
      return "Пропущен";
    case PollStatus::Polling:
      return "Опрос";
    case PollStatus::Polled:
      return "Опрошен";
    case PollStatus::NotPolled:
      return "Не опрошен";
    case PollStatus::Stopped:
      return "Опрос прерван";
  }
  return "";
}

// Worked cases: a clean download (None, no user stop) gives Polled and dated; NoAnswer gives
// NotPolled and failed; Stopped gives Stopped with no date. A clean download with userAbort set
// gives Stopped but stays dated, because the stop never clears dated.
PollJudgement JudgePoll(AbortCode outcome, bool userAbort, bool notSaved) {
  PollJudgement j;
  switch (outcome) {
    case AbortCode::LinkFailed:
    case AbortCode::NoAnswer:
    case AbortCode::NoTelephone:  // nothing was dialled: not polled
    case AbortCode::ModemFailed:
      j.status = PollStatus::NotPolled;
      j.failed = true;
      break;
    case AbortCode::Stopped:
      // The date is that of the last poll that went through; a stopped one did not.
      break;
    default:
      j.status = PollStatus::Polled;
      j.dated = true;
      break;
  }
  // A transfer that went through but did not all reach the disk is downgraded: NotPolled, no date,
  // notSaved set.
  if (notSaved && j.status == PollStatus::Polled) {
    j.status = PollStatus::NotPolled;
    j.dated = false;
    j.notSaved = true;
  }
  // The stop check runs last, so it overrides every other status.
  j.stopped = outcome == AbortCode::Stopped || userAbort;
  if (j.stopped) j.status = PollStatus::Stopped;
  return j;
}

std::string WrongDeviceWarning(const PollingEntry& entry, const std::string& found) {
  // Compared exactly, so a hand-added "0000" entry also gets a warning once a real serial is
  // found.
  if (found == entry.SerialNo) return "";
  return "Внимение по адресу " + entry.PhoneOrAddress + " находится прибор:" + found + " ,а не " +
         entry.SerialNo;
}

PollingRun::PollingRun(DeviceSession& session, PollingList& list, RegisterRequest& request)
    : session_(session),
      host_(session.GetHost()),
      fields_(session.Fields()),
      list_(list),
      request_(request),
      current_(session.Current()) {}

void PollingRun::Say(const PollingHooks& hooks, const std::string& text) {
  if (hooks.statusLine) hooks.statusLine(text);
}

// Sets the shared abort state, which JudgePoll reads as a stop, and pumps messages so the stop
// takes effect while a download runs.
void PollingRun::Stop() {
  host_.AbortCode = AbortCode::Stopped;
  host_.UserAbort = true;
  host_.pump.ProcessMessages();
}

// BatchPolling is set and UserAbort cleared before the loop; AbortCode is not reset here.
void PollingRun::Run(PollMode mode, int selected, LinkKind type, const PollingHooks& hooks) {
  const int count = list_.Count();
  fields_.BatchPolling = true;
  host_.UserAbort = false;
  running_ = true;
  windowAddress_ = fields_.DeviceAddress;
  // An empty list has nothing to refuse and nothing to finish.
  if (count == 0) {
  } else if (type != LinkKind::RS232M && type != LinkKind::RS485) {
    host_.dialogs.ShowMessageBox(kOnlyModemOrRs485);
  } else {
    // FromSelected with selected 0 starts at 1, SelectedOnly with selected 3 polls only entry 3,
    // and FromStart ignores selected. The loop also stops at count, so a selected row past the
    // list polls nothing.
    const int first = mode == PollMode::FromStart ? 1 : (selected < 1 ? 1 : selected);
    const int last = mode == PollMode::SelectedOnly ? first : count;
    try {
      for (int n = first; n <= last && n <= count; ++n) {
        if (PollEntry(n, type, mode != PollMode::SelectedOnly, hooks)) break;
      }
      Say(hooks, "Опрос окончен");
    } catch (const std::exception&) {
      // Any std::exception ends the whole run with one message; the restore below still runs.
      host_.dialogs.ShowMessageBox("Ошибка опроса приборов", 10);
    }
  }
  // Reached on every path, including an empty list and a refused link type.
  fields_.BatchPolling = false;
  fields_.PollingAddress = 0;
  fields_.DeviceAddress = windowAddress_;
  running_ = false;
}

// Switched-off entries are marked Skipped, even in SelectedOnly mode. skipPolled is false only for
// SelectedOnly, so that mode re-polls a row that is already Polled.
bool PollingRun::PollEntry(int n, LinkKind type, bool skipPolled, const PollingHooks& hooks) {
  const auto changed = [&] {
    if (hooks.rowChanged) hooks.rowChanged(n);
  };
  PollingEntry& entry = list_.Entry(n);
  if (!entry.On()) {
    SetStatus(n, PollStatus::Skipped);
    changed();
    return false;
  }
  // A skipped entry ends nothing: AbortCode may still hold the stop of an
  // earlier run.
  if (skipPolled && Status(n) == PollStatus::Polled) return false;

  fields_.BatchPolling = true;
  SetStatus(n, PollStatus::Polling);
  changed();
  Say(hooks, "Ведется опрос прибора:" + entry.SerialNo);
  host_.pump.ProcessMessages();
  // For the modem, the number goes into the shared request. For RS-485, " 17" gives address 17,
  // while "abc" gives PollingAddress 0 and the window's address.
  if (type == LinkKind::RS232M) {
    request_.phone = entry.PhoneOrAddress;
    request_.usePhone = true;
  } else {
    // The entry names the device on the network; an entry without a usable
    // address polls the address of the connection window.
    int address = 0;
    fields_.PollingAddress = ParseAddress(entry.PhoneOrAddress, address) ? address : 0;
    fields_.DeviceAddress = fields_.PollingAddress ? address : windowAddress_;
  }

  const DownloadOutcome outcome = hooks.download
                                      ? hooks.download()
                                      : session_.Download(session_.OptionsFromSettings(), request_);
  // The row's warning is cleared before judging, so it reflects only the latest poll.
  warnings_.at(static_cast<size_t>(n - 1)).clear();
  if (outcome.abort == AbortCode::None) {
    // When the download reports no serial, the session's current device record supplies it.
    const std::string& found = outcome.serial.empty() ? current_.serial : outcome.serial;
    const std::string warning = WrongDeviceWarning(entry, found);
    if (!warning.empty()) {
      Say(hooks, warning);
      // A device added by hand becomes known here; any other mismatch stays
      // on the row where the status line would lose it.
      if (entry.SerialNo != PollingEntry::kUnknownSerial) {
        warnings_.at(static_cast<size_t>(n - 1)) = warning;
      }
    }
    // entry is a reference, so after SetSerial the later messages for this row name the learnt
    // serial. The phone flag is also cleared on the shared request.
    if (entry.SerialNo == PollingEntry::kUnknownSerial && !found.empty()) {
      list_.SetSerial(n, found);
      request_.usePhone = false;
    }
  }
  // The UserAbort flag is read as it stands after the download, so a Stop during the transfer
  // marks the row Stopped.
  const PollJudgement j = JudgePoll(outcome.abort, host_.UserAbort, !outcome.notSaved.empty());
  if (j.status != PollStatus::None) SetStatus(n, j.status);
  if (j.failed) Say(hooks, "Прибор " + entry.SerialNo + " не опрошен");
  if (j.notSaved) Say(hooks, "Прибор " + entry.SerialNo + " не опрошен: данные не сохранены");
  if (j.dated) list_.SetLastPollDate(n, FormatDateTime(host_.clock.Now()));
  const bool stopped = j.stopped;
  if (stopped) Say(hooks, "Опрос прибора " + entry.SerialNo + " прерван пользователем");
  changed();
  return stopped;
}

}  // namespace vorn
