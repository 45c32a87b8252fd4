#include "main/session/PollLineDownload.h"

namespace vorn {

PollLineDownload DownloadOnLine(DeviceSession& session, DownloadDeadline& deadline,
                                RegisterRequest& request, const PollTarget& target,
                                const DownloadOptions& options, int limitSeconds) {
  PollLineDownload r;
  LineOutcome& out = r.outcome;
  LinkFields& fields = session.Fields();
  session.GetHost().UserAbort = false;
  fields.BatchPolling = true;
  if (session.PortSettings().Modem()) {
    request.phone = target.phone;
    request.usePhone = true;
  } else {
    // The entry's address, or the one the settings give when it has none.
    fields.PollingAddress = target.address;
    if (target.address > 0) fields.DeviceAddress = target.address;
  }
  DownloadSteps steps;
  steps.linkOpened = [&session, &out](bool opened) {
    // A port that cannot be used is the line's fault, not the device's.
    const std::string& why = session.Link().LastOpenError;
    if (!opened && !why.empty()) {
      out.lineFailed = true;
      out.lineError = why;
    }
    return opened || !out.lineFailed;
  };
  deadline.Arm(static_cast<int64_t>(limitSeconds) * 1000);
  out.download = session.Download(options, request, steps);
  if (deadline.Disarm()) {
    // A stalled device is not polled; closing the port drops the call.
    r.abandoned = true;
    out.download.abort = AbortCode::NoAnswer;
    session.CloseLink();
  }
  if (!out.download.started && out.download.abort == AbortCode::None) {
    out.download.abort = AbortCode::LinkFailed;
  }
  for (const auto& [table, rows] : session.Acquisition().RowsWritten()) out.rowsWritten += rows;
  fields.BatchPolling = false;
  fields.PollingAddress = 0;
  request.usePhone = false;
  return r;
}

}  // namespace vorn
