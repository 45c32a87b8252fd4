#include "cli/PollLineSession.h"

#include <optional>

#include "cli/JournalLog.h"
#include "common/Clock.h"
#include "main/archive/DeviceRegistry.h"

namespace vorn::cli {

PollLineSession::PollLineSession(const std::string& name, const TIniRecord& ini,
                                 const std::string& programDir, const PollLineOptions& options,
                                 std::mutex& sharedWrites)
    : name_(name),
      options_(options),
      dialogs_(options.presetAnswer, options.askTerminal ? 0 : -1),
      view_(name, options.verbose),
      pump_(SystemClock::Instance(), [this] { host_.AbortCode = AbortCode::Stopped; }),
      host_{SystemClock::Instance(), pump_, dialogs_, view_},
      ini_(ini) {
  session_ = std::make_unique<DeviceSession>(host_, ini_, fields_, current_, programDir);
  session_->SetPortOverride(options.port, options.timeoutTicks);
  session_->SetLinkOverride(options.link);
  session_->SetSharedWrites(&sharedWrites);
  EvidenceSettings evidence = session_->Evidence().Settings();
  if (options.checkClock) evidence.clockCheck = true;
  if (options.clockThreshold) evidence.clockThresholdSeconds = *options.clockThreshold;
  session_->Evidence().SetSettings(evidence);
  session_->ApplyLinkSettings();
  fields_.LinkKind = OpenedAs(session_->PortSettings().Type);
  // The remembered device is the chosen one, as in the program: its stored
  // number or address is what a download would use outside a polling run.
  if (!ini_.LastSerial().empty()) {
    std::lock_guard lock(sharedWrites);
    const std::optional<RegistryRow> row =
        DeviceRegistry(host_, ini_.DevDir()).FindBySerial(ini_.LastSerial());
    if (row) session_->SelectDevice(*row);
  }
}

LineOutcome PollLineSession::Download(const PollTarget& target) {
  LineOutcome out;
  host_.UserAbort = false;
  fields_.BatchPolling = true;
  const bool modem = session_->PortSettings().Modem();
  if (modem) {
    request_.phone = target.phone;
    request_.usePhone = true;
  } else {
    // The entry's address, or the one the settings give when it has none.
    fields_.PollingAddress = target.address;
    if (target.address > 0) fields_.DeviceAddress = target.address;
  }
  DownloadOptions options = session_->OptionsFromSettings();
  if (options_.depth) options.depth = *options_.depth;
  if (options_.missingOnly) options.missingOnly = true;
  DownloadSteps steps;
  steps.linkOpened = [this, &out](bool opened) {
    // A port that cannot be used is the line's fault, not the device's.
    const std::string& why = session_->Link().LastOpenError;
    if (!opened && !why.empty()) {
      out.lineFailed = true;
      out.lineError = why;
    }
    return opened || !out.lineFailed;
  };
  pump_.Arm(static_cast<int64_t>(options_.downloadLimitSeconds) * 1000);
  out.download = session_->Download(options, request_, steps);
  if (pump_.Disarm()) {
    // A stalled device is not polled; closing the port drops the call, so
    // the line is free for its next entry.
    ++abandoned_;
    out.download.abort = AbortCode::NoAnswer;
    session_->CloseLink();
    LogLine(LogPriority::Warning, "Прибор по номеру " +
                                      (modem ? target.phone : std::to_string(target.address)) +
                                      " (" + name_ + "): скачивание прервано через " +
                                      std::to_string(options_.downloadLimitSeconds) + " с");
  }
  // The central store being down never fails a poll; the run's log says so.
  if (!out.download.store.ok) LogLine(LogPriority::Warning, out.download.store.message);
  if (!out.download.started && out.download.abort == AbortCode::None) {
    out.download.abort = AbortCode::LinkFailed;
  }
  for (const auto& [table, rows] : session_->Acquisition().RowsWritten()) out.rowsWritten += rows;
  if (session_->Evidence().DriftExceeded()) clockExceeded_ = true;
  fields_.BatchPolling = false;
  fields_.PollingAddress = 0;
  request_.usePhone = false;
  return out;
}

void PollLineSession::Close() { session_->CloseLink(); }

}  // namespace vorn::cli
