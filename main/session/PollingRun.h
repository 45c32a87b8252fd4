#pragma once
// The polling loops of the polling list: each "Вкл" entry in turn is
// downloaded with the ordinary download command, over the modem (the entry's
// number is dialled) or over RS-485 (the entry's address is the device's);
// the outcome the download returns goes into the row's status and the
// entry's last poll date. Questions of unattended work are silenced by
// BatchPolling while the loop runs.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "common/Host.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceRegistry.h"
#include "main/link/LinkFields.h"
#include "main/session/DeviceSession.h"
#include "main/session/PollingList.h"

namespace vorn {

enum class PollStatus { None, Skipped, Polling, Polled, NotPolled, Stopped };
// "", "Пропущен", "Опрос", "Опрошен", "Не опрошен", "Опрос прерван".
std::string_view PollStatusText(PollStatus status);

enum class PollMode {
  FromStart,     // "с начала": every entry not yet "Опрошен"
  FromSelected,  // "с выбранного": from the selected entry on, not yet "Опрошен"
  SelectedOnly,  // "выбранного": the selected entry, whatever its status
};

// How a download ended, as a polling run judges it: "Опрошен", "Не опрошен"
// or "Опрос прерван" (a user stop after a transfer that went through still
// dates the entry).
struct PollJudgement {
  PollStatus status = PollStatus::None;
  bool failed = false;   // the device was not reached
  bool dated = false;    // the entry's last poll date is now
  bool stopped = false;  // the run ends after this entry
  // The device answered but what it sent did not all reach the disk: not
  // polled, and another line would meet the same disk.
  bool notSaved = false;
};
PollJudgement JudgePoll(AbortCode outcome, bool userAbort, bool notSaved = false);

// "Внимение по адресу …" when the device found is not the entry's; empty
// when it is, or when the entry was added by hand and its device not known.
std::string WrongDeviceWarning(const PollingEntry& entry, const std::string& found);

struct PollingHooks {
  // The download command as the caller runs it (the windows show the
  // transfer), returning its outcome; unset: the session's download with the
  // settings record's options.
  std::function<DownloadOutcome()> download;
  // Row n's status, serial or poll date changed.
  std::function<void(int n)> rowChanged;
  std::function<void(const std::string& text)> statusLine;
};

class PollingRun {
 public:
  // `request` is the connection window's number and address fields; the
  // session's current device is the device record the download leaves.
  PollingRun(DeviceSession& session, PollingList& list, RegisterRequest& request);

  // `type` as chosen in the connection window: RS232 cable, RS232M modem,
  // RS485. `selected` is the selected row (0: none, taken as 1).
  void Run(PollMode mode, int selected, LinkKind type, const PollingHooks& hooks);

  // "преравать": the running loop ends after the current entry.
  void Stop();

  // Row statuses live with the rows, not the entries, until cleared.
  PollStatus Status(int n) const { return statuses_.at(static_cast<size_t>(n - 1)); }
  void SetStatus(int n, PollStatus s) { statuses_.at(static_cast<size_t>(n - 1)) = s; }
  void ClearStatuses() {
    statuses_.fill(PollStatus::None);
    for (std::string& w : warnings_) w.clear();
  }
  // The last poll of row n found another device there: what it found.
  const std::string& Warning(int n) const { return warnings_.at(static_cast<size_t>(n - 1)); }
  bool Running() const { return running_; }

  static constexpr const char* kOnlyModemOrRs485 =
      "Опрос возможен только через модемное соединение и через RS485";

 private:
  // True when the user stopped the poll of this entry: the loop ends.
  bool PollEntry(int n, LinkKind type, bool skipPolled, const PollingHooks& hooks);
  void Say(const PollingHooks& hooks, const std::string& text);

  DeviceSession& session_;
  Host& host_;
  LinkFields& fields_;
  PollingList& list_;
  RegisterRequest& request_;
  const CurrentDevice& current_;
  std::array<PollStatus, PollingList::kCapacity> statuses_{};
  std::array<std::string, PollingList::kCapacity> warnings_{};
  bool running_ = false;
  int windowAddress_ = 0;  // the connection window's, in force again after the run
};

}  // namespace vorn
