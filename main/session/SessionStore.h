#pragma once
// The mirror step of every download: when "store.url" is set in
// "Vorn2a.options", the rows the download wrote go to the central database
// in one transaction. A server that is down or refuses never fails the
// download: the device is marked pending, the transfer view says
// "Центральная база недоступна: …", and the next download or
// "vorn2ctl store sync" sends all of it. After a success the other pending
// devices of the folder are sent too.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/Host.h"
#include "main/archive/DownloadOptions.h"
#include "main/session/SessionEvidence.h"

namespace vorn {

struct StoreMirrorOutcome {
  bool attempted = false;  // a URL is set and the download named a device
  bool ok = true;
  std::string message;  // "Центральная база недоступна: ..." when not ok
  long long rowsSent = 0;
  long long rowsChanged = 0;
  std::vector<std::string> warnings;  // local tables left out
};

class SessionStore {
 public:
  static constexpr const char* kUnavailable = "Центральная база недоступна: ";

  SessionStore(Host& host, std::string programDir);
  // `serial` is the device the download read (empty: nothing to send);
  // `archiveSince` the earliest record written per (channel, kind).
  StoreMirrorOutcome AfterDownload(
      const std::string& serial,
      const std::map<std::pair<int, ArchivePeriod>, TDateTime>& archiveSince,
      const DownloadOptions& options, const EvidenceSettings& evidence);

 private:
  Host& host_;
  std::string programDir_;
};

}  // namespace vorn
