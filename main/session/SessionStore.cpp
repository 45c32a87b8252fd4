/*
 * After a download, sends the device's rows to the central store named in the options. A device
 * still marked pending keeps the default MirrorScope, while any other device gets a scope limited
 * to what this download wrote. Any open or send failure marks the device pending, shows the
 * message in the event log and step text, and returns that outcome without failing the download.
 * After a success, every other pending device in the data folder is sent with the default scope.
 */
#include "main/session/SessionStore.h"

#include "main/store/CentralStore.h"
#include "main/store/StorePending.h"
#include "main/store/StoreUrl.h"

namespace vorn {

SessionStore::SessionStore(Host& host, std::string programDir)
    : host_(host), programDir_(std::move(programDir)) {}

StoreMirrorOutcome SessionStore::AfterDownload(
    const std::string& serial,
    const std::map<std::pair<int, ArchivePeriod>, TDateTime>& archiveSince,
    const DownloadOptions& options, const EvidenceSettings& evidence) {
  StoreMirrorOutcome out;
  const std::string url = StoreUrlFromOptions(programDir_);
  // With no URL or no serial the outcome stays not attempted and ok.
  if (url.empty() || serial.empty()) return out;
  out.attempted = true;
  // Returns a copy of out, so each failure path hands back the outcome as marked.
  auto fail = [&](const std::string& why) {
    out.ok = false;
    out.message = std::string(kUnavailable) + why;
    MarkStorePending(options.dataDir, serial, why);
    host_.view.AddLine(TransferList::EventLog, out.message);
    host_.view.SetText(TransferLabel::StepText, out.message);
    return out;
  };

  MirrorScope scope;
  // A device the server may lack anything of is sent whole.
  if (!IsStorePending(options.dataDir, serial)) {
    scope.everything = false;
    scope.archiveSince = archiveSince;
    scope.params = options.readParamArchive;
    scope.clock = evidence.clockCheck;
    scope.snapshots = evidence.settingsHistory;
  }
  CentralStore store(url, options.dataDir, options.devDir);
  if (!store.Open()) return fail(store.Error());
  const MirrorResult r = store.Send(serial, scope);
  if (!r.ok) return fail(r.error);
  out.rowsSent = r.rowsSent;
  out.rowsChanged = r.rowsChanged;
  out.warnings = r.warnings;
  for (const std::string& w : r.warnings) {
    host_.view.AddLine(TransferList::EventLog, "Центральная база: " + w);
  }
  host_.view.AddLine(TransferList::EventLog, "Центральная база: отправлено строк " +
                                                 std::to_string(r.rowsSent) + ", изменено " +
                                                 std::to_string(r.rowsChanged));
  // The server answers again: what earlier downloads could not send goes now.
  for (const std::string& other : LocalDeviceSerials(options.dataDir)) {
    if (other == serial || !IsStorePending(options.dataDir, other)) continue;
    // Other devices are sent with the default scope, the same as a pending current device.
    const MirrorResult o = store.Send(other, MirrorScope{});
    host_.view.AddLine(
        TransferList::EventLog,
        "Центральная база: прибор " + other + (o.ok ? " отправлен" : " не отправлен: " + o.error));
    // A single device failing on a live connection does not stop the loop; only a broken
    // connection ends it.
    if (!o.ok && store.Connection().Broken()) break;
  }
  return out;
}

}  // namespace vorn
