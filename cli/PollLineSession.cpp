/*
 * Gives one polling line its own DeviceSession, built on a copy of the settings record with the
 * command's port, link and clock-check overrides, and selects the remembered device. Download runs
 * one target through DownloadOnLine and counts abandoned downloads and clock drift for this line.
 * The registry lookup holds the run's shared mutex, the same one given to the session for its
 * writes.
 */
#include "cli/PollLineSession.h"

#include <optional>

#include "cli/JournalLog.h"
#include "common/Clock.h"
#include "main/archive/DeviceRegistry.h"
#include "main/session/PollLineDownload.h"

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
  // Clock options from the command only add to the saved evidence settings: the check can be
  // turned on here but never off, and a given threshold replaces the saved one.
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
  DownloadOptions options = session_->OptionsFromSettings();
  // Depth and missing-only follow the same rule: the command's value wins when it is given,
  // otherwise the saved download options stand.
  if (options_.depth) options.depth = *options_.depth;
  if (options_.missingOnly) options.missingOnly = true;
  PollLineDownload r =
      DownloadOnLine(*session_, pump_, request_, target, options, options_.downloadLimitSeconds);
  if (r.abandoned) {
    ++abandoned_;
    // The warning names a modem device by its phone number and any other device by its network
    // address.
    const bool modem = session_->PortSettings().Modem();
    LogLine(LogPriority::Warning, "Прибор по номеру " +
                                      (modem ? target.phone : std::to_string(target.address)) +
                                      " (" + name_ + "): скачивание прервано через " +
                                      std::to_string(options_.downloadLimitSeconds) + " с");
  }
  // The central store being down never fails a poll; the run's log says so.
  if (!r.outcome.download.store.ok) LogLine(LogPriority::Warning, r.outcome.download.store.message);
  // The flag is sticky: once any target on this line drifts past the threshold, it stays set for
  // the life of this object.
  if (session_->Evidence().DriftExceeded()) clockExceeded_ = true;
  return r.outcome;
}

void PollLineSession::Close() { session_->CloseLink(); }

}  // namespace vorn::cli
