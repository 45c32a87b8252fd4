/*
 * Runs a polling list over several lines. Run fills a queue of waiting entries and starts one Line
 * loop per line, on the caller's thread when there is only one. Each loop takes an entry under the
 * shared lock, downloads outside it, and records the outcome under the lock again. The lock guards
 * the queue, the busy keys, the per-entry and per-line failure sets, the live flags and the
 * statuses; `changed_` wakes idle lines whenever an entry returns, finishes or a line retires. A
 * failed entry goes back to the front of the queue and is barred from the lines it failed on. It
 * is settled as not polled once no live line may try it.
 */
#include "main/session/PollingLines.h"

#include <thread>

#include "common/DateTime.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

// Addresses 1..247, spaces trimmed; empty, non-numeric or out-of-range text gives 0, which the
// target reads as the line's existing address.
int AddressOf(std::string_view text) {
  long long v = 0;
  if (!TryStrToInt(std::string(TrimSpaces(text)), v) || v < 1 || v > 247) return 0;
  return static_cast<int>(v);
}

}  // namespace

PollingLines::PollingLines(Clock& clock, PollingList& list, std::mutex& writes)
    : clock_(clock), list_(list), mu_(writes) {}

void PollingLines::Stop() {
  // The flag is set before locking so a line waking on the notify sees it. The stop hooks are
  // called after the lock is released. With no run in progress only the flag changes, and Run
  // resets it.
  stop_ = true;
  std::vector<PollLine>* lines = nullptr;
  {
    std::lock_guard lock(mu_);
    lines = lines_;
    changed_.notify_all();
  }
  if (!lines) return;
  for (PollLine& l : *lines) {
    if (l.stop) l.stop();
  }
}

std::string PollingLines::DeviceKey(int n) const {
  return std::string(TrimSpaces(list_.Entry(n).PhoneOrAddress));
}

bool PollingLines::MayTry(int n, int line) const {
  // A line never retries an entry it already failed.
  return triedBy_.at(static_cast<size_t>(n - 1)).count(line) == 0;
}

// Scans from the front, where returned entries are pushed, so retries come first. The keys
// "@number" and "#serial" keep two entries sharing a number or a known serial from running at
// once. Unknown serials add no key.
int PollingLines::Take(int line) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    const int n = *it;
    if (!MayTry(n, line)) continue;
    const PollingEntry& e = list_.Entry(n);
    const std::string key = DeviceKey(n);
    const bool knownSerial = e.SerialNo != PollingEntry::kUnknownSerial;
    if (busy_.count("@" + key) || (knownSerial && busy_.count("#" + e.SerialNo))) continue;
    busy_.insert("@" + key);
    if (knownSerial) busy_.insert("#" + e.SerialNo);
    waiting_.erase(it);
    return n;
  }
  return 0;
}

void PollingLines::Finish(const PolledEntry& done, const PollingLinesHooks& hooks) {
  SetStatus(done.entry, done.status);
  if (hooks.finished) hooks.finished(done);
}

void PollingLines::SettleUnreachable(const PollingLinesHooks& hooks) {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    const int n = *it;
    const std::set<int>& tried = triedBy_.at(static_cast<size_t>(n - 1));
    bool reachable = tried.size() < kLinesPerEntry;
    if (reachable) {
      reachable = false;
      for (size_t l = 0; l < alive_.size(); ++l) {
        if (alive_[l] && tried.count(static_cast<int>(l)) == 0) reachable = true;
      }
    }
    if (reachable) {
      ++it;
      continue;
    }
    it = waiting_.erase(it);
    PolledEntry done;
    done.entry = n;
    // The highest-numbered line it failed on; -1 when only port faults ended every line before it
    // failed anywhere.
    done.line = tried.empty() ? -1 : *tried.rbegin();
    done.serial = list_.Entry(n).SerialNo;
    done.status = PollStatus::NotPolled;
    Finish(done, hooks);
  }
}

bool PollingLines::OtherLineAlive(size_t line) const {
  for (size_t l = 0; l < alive_.size(); ++l) {
    if (l != line && alive_[l]) return true;
  }
  return false;
}

bool PollingLines::ShouldRetire(size_t line) const {
  // Needs two or more failures in the current streak, at least one disproved by another line's
  // success, and another live line, so the last live line is never retired this way.
  return alive_[line] && static_cast<int>(streak_[line].size()) >= kFailuresToRetire &&
         provenBad_[line] > 0 && OtherLineAlive(line);
}

void PollingLines::Retire(int line, const std::string& why, const PollingLinesHooks& hooks) {
  // The hook fires once per line, but settling always runs, since the retired line may have been
  // the last hope for some entries.
  if (alive_.at(static_cast<size_t>(line))) {
    alive_.at(static_cast<size_t>(line)) = false;
    if (hooks.lineFailed) hooks.lineFailed(line, why);
  }
  SettleUnreachable(hooks);
  changed_.notify_all();
}

void PollingLines::Run(PollMode mode, int selected, LinkKind type, std::vector<PollLine>& lines,
                       const PollingLinesHooks& hooks) {
  const int count = list_.Count();
  stop_ = false;
  // The empty check comes first, so an empty list on a cable link refuses nothing.
  if (count == 0 || lines.empty()) return;
  if (type != LinkKind::RS232M && type != LinkKind::RS485) {
    if (hooks.refused) hooks.refused(PollingRun::kOnlyModemOrRs485);
    return;
  }
  // Example: selected 4 gives 4..4 in SelectedOnly and 4..count otherwise; a selection below 1
  // means 1.
  const int first = mode == PollMode::FromStart ? 1 : (selected < 1 ? 1 : selected);
  const int last = mode == PollMode::SelectedOnly ? first : count;
  {
    std::lock_guard lock(mu_);
    waiting_.clear();
    busy_.clear();
    for (std::set<int>& t : triedBy_) t.clear();
    running_ = 0;
    alive_.assign(lines.size(), true);
    streak_.assign(lines.size(), {});
    provenBad_.assign(lines.size(), 0);
    for (int n = first; n <= last && n <= count; ++n) {
      if (!list_.Entry(n).On()) {
        SetStatus(n, PollStatus::Skipped);
        if (hooks.skipped) hooks.skipped(n);
        continue;
      }
      // A second run from the start skips entries already polled; a selected entry is always
      // polled again.
      if (mode != PollMode::SelectedOnly && Status(n) == PollStatus::Polled) continue;
      waiting_.push_back(n);
    }
    lines_ = &lines;
  }
  // One line needs no thread: its session stays on the caller's.
  std::vector<std::thread> threads;
  if (lines.size() == 1) Line(0, lines[0], type, hooks);
  threads.reserve(lines.size());
  // The size check keeps a single line from getting a thread as well.
  for (size_t i = 0; i < lines.size() && lines.size() > 1; ++i) {
    threads.emplace_back(
        [this, i, &lines, type, &hooks] { Line(static_cast<int>(i), lines[i], type, hooks); });
  }
  for (std::thread& t : threads) t.join();

  std::lock_guard lock(mu_);
  lines_ = nullptr;
  // Left over only when the run was stopped: those keep their status.
  waiting_.clear();
}

void PollingLines::Line(int index, PollLine& line, LinkKind type, const PollingLinesHooks& hooks) {
  const auto self = static_cast<size_t>(index);
  for (;;) {
    int n = 0;
    {
      std::unique_lock lock(mu_);
      for (;;) {
        if (stop_ || !alive_[self]) return;
        n = Take(index);
        if (n) break;
        // Nothing this line may take now; an entry that fails elsewhere
        // may still come back, so only an idle run ends the wait.
        if (waiting_.empty() && running_ == 0) {
          changed_.notify_all();
          return;
        }
        changed_.wait(lock);
      }
      // Counted before unlocking, so idle lines keep waiting while this entry may still come back.
      ++running_;
      SetStatus(n, PollStatus::Polling);
      if (hooks.started) hooks.started(n, index);
    }

    // Copied under the lock because other lines write serials and dates to the list.
    const PollingEntry entry = [&] {
      std::lock_guard lock(mu_);
      return list_.Entry(n);
    }();
    PollTarget target;
    target.entry = n;
    if (type == LinkKind::RS232M) {
      target.phone = entry.PhoneOrAddress;
    } else {
      target.address = AddressOf(entry.PhoneOrAddress);
    }
    const int64_t began = clock_.MonotonicMs();
    const LineOutcome out = line.download ? line.download(target) : LineOutcome{};

    std::unique_lock lock(mu_);
    --running_;
    busy_.erase("@" + DeviceKey(n));
    busy_.erase("#" + entry.SerialNo);
    const DownloadOutcome& d = out.download;
    const PollJudgement j = JudgePoll(d.abort, stop_, !d.notSaved.empty());
    const bool lineFault = out.lineFailed && !stop_;
    // Failures during a stop are not held against the entry or the line.
    if ((lineFault || j.failed) && !stop_) {
      // A dead port says nothing about the device: only the device's own
      // failures count against the entry.
      if (!lineFault) triedBy_.at(static_cast<size_t>(n - 1)).insert(index);
      // Every failure joins this line's streak; the entry returns to the front for another line.
      streak_[self].insert(n);
      waiting_.push_front(n);
      SetStatus(n, PollStatus::None);
      // `!alive_[self]` catches a retirement by another thread during this download.
      if (lineFault || ShouldRetire(self) || !alive_[self]) {
        Retire(index, lineFault ? out.lineError : "entry after entry not polled", hooks);
        return;
      }
      SettleUnreachable(hooks);
      changed_.notify_all();
      continue;
    }
    // Any non-failed outcome clears this line's streak and its proof.
    streak_[self].clear();
    provenBad_[self] = 0;
    if (j.status == PollStatus::Polled) {
      // Lines that failed this entry are at fault, not the device.
      for (size_t l = 0; l < streak_.size(); ++l) {
        if (l == self || !streak_[l].count(n)) continue;
        ++provenBad_[l];
        if (ShouldRetire(l)) Retire(static_cast<int>(l), "entry after entry not polled", hooks);
      }
    }
    PolledEntry done;
    done.entry = n;
    done.line = index;
    done.rowsWritten = out.rowsWritten;
    done.seconds = static_cast<double>(clock_.MonotonicMs() - began) / 1000.0;
    // A serial is learnt or checked only after a clean download that reported one.
    if (d.abort == AbortCode::None && !d.serial.empty()) {
      done.warning = WrongDeviceWarning(entry, d.serial);
      done.learnt = entry.SerialNo == PollingEntry::kUnknownSerial;
      if (done.learnt) list_.SetSerial(n, d.serial);
    }
    done.status = j.status;
    if (j.dated) list_.SetLastPollDate(n, FormatDateTime(clock_.Now()));
    done.serial = list_.Entry(n).SerialNo;
    Finish(done, hooks);
    changed_.notify_all();
    // After a stop the line finishes its current entry and takes no other.
    if (stop_) return;
  }
}

}  // namespace vorn
