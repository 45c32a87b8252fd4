#pragma once
// A polling run over several lines at once (several modems, or cables): each
// line takes the next entry not polled yet, so a slow or dead device holds
// one line only. Every line downloads on a thread of its own through its own
// session; the list, the statuses and the caller's bookkeeping are changed
// under one lock, the same one the sessions take for the registry and the
// settings description. Two entries that name one device (one number or
// address, or one known serial) are never polled at the same time.
//
// A line can die in two ways: its port cannot be used (the download says
// so), or it fails entry after entry while another line polls those very
// entries (a modem that does not answer). Either way it stops and the others carry its
// entries; an entry that failed on one line is tried once more on another
// before it is "Не опрошен".
//
//   PollingLines run(clock, list, writes);
//   run.Run(PollMode::FromStart, 0, LinkKind::RS232M, lines, hooks);
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/Clock.h"
#include "main/session/DeviceSession.h"
#include "main/session/PollingList.h"
#include "main/session/PollingRun.h"

namespace vorn {

// What a line is asked to reach: the number to dial over the modem, the
// network address over RS-485 (0: the one the line already has).
struct PollTarget {
  int entry = 0;
  std::string phone;
  int address = 0;
};

struct LineOutcome {
  DownloadOutcome download;
  // The line itself failed (its port cannot be used, its modem says
  // nothing): the entry goes back to the others and this line stops.
  bool lineFailed = false;
  std::string lineError;
  int rowsWritten = 0;  // archive rows the download stored
};

struct PollLine {
  std::string name;  // as the user gave it: "COM2", "/dev/ttyUSB1"
  // Runs on the line's own thread; never called for two entries at once.
  std::function<LineOutcome(const PollTarget&)> download;
  // Asks the line's running download to stop (any thread).
  std::function<void()> stop;
};

struct PolledEntry {
  int entry = 0;
  int line = -1;  // index into the lines; -1: no line was left to poll it
  PollStatus status = PollStatus::None;
  std::string serial;   // the entry's serial after the poll
  std::string warning;  // another device found at the entry's number
  bool learnt = false;  // the entry was added by hand: its serial is the one found
  double seconds = 0;
  int rowsWritten = 0;
};

struct PollingLinesHooks {
  // Under the run's lock, in the order things happen.
  std::function<void(int entry, int line)> started;
  std::function<void(const PolledEntry&)> finished;  // the list already holds the result
  std::function<void(int entry)> skipped;            // "Выкл"
  std::function<void(int line, const std::string& why)> lineFailed;
  std::function<void(const std::string& text)> refused;
};

class PollingLines {
 public:
  // `writes` is the lock the lines' sessions share (DeviceSession::SetSharedWrites).
  PollingLines(Clock& clock, PollingList& list, std::mutex& writes);

  // `type`: RS232 cable, RS232M modem, RS485, as PollingRun takes it.
  void Run(PollMode mode, int selected, LinkKind type, std::vector<PollLine>& lines,
           const PollingLinesHooks& hooks);
  // No line takes another entry; the running downloads are asked to stop.
  void Stop();

  PollStatus Status(int n) const { return statuses_.at(static_cast<size_t>(n - 1)); }
  void SetStatus(int n, PollStatus s) { statuses_.at(static_cast<size_t>(n - 1)) = s; }
  void ClearStatuses() { statuses_.fill(PollStatus::None); }

 private:
  void Line(int index, PollLine& line, LinkKind type, const PollingLinesHooks& hooks);
  // Under mu: the first waiting entry whose device no other line is polling;
  // 0 when none can be taken now.
  int Take(int line);
  // Under mu: entries no live line may still try are "Не опрошен".
  void SettleUnreachable(const PollingLinesHooks& hooks);
  bool MayTry(int n, int line) const;
  void Retire(int line, const std::string& why, const PollingLinesHooks& hooks);
  bool ShouldRetire(size_t line) const;
  bool OtherLineAlive(size_t line) const;
  std::string DeviceKey(int n) const;
  void Finish(const PolledEntry& done, const PollingLinesHooks& hooks);

  Clock& clock_;
  PollingList& list_;
  std::mutex& mu_;
  std::condition_variable changed_;
  std::deque<int> waiting_;
  std::set<std::string> busy_;
  int running_ = 0;  // entries being polled now
  std::vector<bool> alive_;
  // Entries each line failed since its last success, and how many of them
  // another line has polled since: proof that the line is at fault.
  std::vector<std::set<int>> streak_;
  std::vector<int> provenBad_;
  std::array<std::set<int>, PollingList::kCapacity> triedBy_{};  // lines an entry failed on
  static constexpr int kFailuresToRetire = 2;  // in a row, one of them polled elsewhere
  static constexpr size_t kLinesPerEntry = 2;
  std::atomic<bool> stop_{false};
  std::vector<PollLine>* lines_ = nullptr;
  std::array<PollStatus, PollingList::kCapacity> statuses_{};
};

}  // namespace vorn
