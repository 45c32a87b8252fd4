#pragma once
// One line of `vorn2ctl poll`: a device session of its own (host, dialogs,
// transfer view, link fields, current device) on one port, so that several
// lines download side by side. The settings record is a copy; the registry
// and the settings description are written under the run's shared lock.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "cli/ConsoleDialogs.h"
#include "cli/LineTransferView.h"
#include "common/Host.h"
#include "main/session/DeviceSession.h"
#include "main/session/DownloadDeadline.h"
#include "main/session/PollingLines.h"

namespace vorn::cli {

struct PollLineOptions {
  std::string port;  // empty: the settings record's COM number
  std::optional<int> timeoutTicks;
  LinkOverride link;
  std::optional<int> depth;
  bool missingOnly = false;
  bool checkClock = false;
  std::optional<int> clockThreshold;
  int presetAnswer = 0;  // ConsoleDialogs: 1 "Да" (--yes), else "Нет" unattended
  bool askTerminal = false;
  bool verbose = false;
  // A download still running after this is abandoned: the entry is not
  // polled on this line (0: no limit).
  int downloadLimitSeconds = 0;
};

class PollLineSession {
 public:
  PollLineSession(const std::string& name, const TIniRecord& ini, const std::string& programDir,
                  const PollLineOptions& options, std::mutex& sharedWrites);

  // Downloads the device of `target` (dials its number, or reads its
  // address through the network monitor).
  LineOutcome Download(const PollTarget& target);
  void Close();
  // Downloads abandoned at the time limit.
  int Abandoned() const { return abandoned_; }
  // A polled device's clock was beyond the threshold.
  bool ClockExceeded() const { return clockExceeded_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  PollLineOptions options_;
  ConsoleDialogs dialogs_;
  LineTransferView view_;
  DownloadDeadline pump_;
  Host host_;
  TIniRecord ini_;
  LinkFields fields_;
  CurrentDevice current_;
  std::unique_ptr<DeviceSession> session_;
  RegisterRequest request_;
  bool clockExceeded_ = false;
  int abandoned_ = 0;
};

}  // namespace vorn::cli
