/*
 * Loads the clock-check and settings-history switches from the program's options file.
 * SessionEvidence then records each clock read of a transfer and, after the settings read, logs
 * them and keeps changed settings images. BeginTransfer must open each transfer so that readings,
 * the log position and the exceeded flag start fresh. ClockRead records and shows each reading,
 * and SettingsRead appends the readings not yet logged to the device's clock log and may keep a
 * snapshot.
 */
#include "main/session/SessionEvidence.h"

#include "main/archive/DeviceFiles.h"
#include "main/evidence/ClockLog.h"
#include "main/evidence/SettingsSnapshots.h"
#include "main/shell/ExtraSettings.h"

namespace vorn {

EvidenceSettings EvidenceSettings::Load(const std::string& programDir) {
  ExtraSettings x;
  x.Load(ExtraSettings::PathIn(programDir));
  EvidenceSettings s;
  s.clockCheck = x.GetBool(kClockCheckKey, false);
  s.clockThresholdSeconds =
      SaneClockThreshold(x.GetInt(kClockThresholdKey, kDefaultClockThresholdSeconds));
  s.settingsHistory = x.GetBool(kSettingsHistoryKey, false);
  return s;
}

SessionEvidence::SessionEvidence(Host& host) : host_(host) {}

void SessionEvidence::BeginTransfer() {
  // The label is cleared only if the previous transfer left readings to show.
  if (!readings_.empty()) host_.view.SetText(TransferLabel::ClockCheck, "");
  readings_.clear();
  logged_ = 0;
  exceeded_ = false;
}

void SessionEvidence::ClockRead(TDateTime device) {
  // With the check off nothing is recorded, so SettingsRead has nothing to log either.
  if (!settings_.clockCheck) return;
  const ClockReading r{host_.clock.Now(), device};
  readings_.push_back(r);
  const std::string line = ClockCheckLine(r);
  host_.view.AddLine(TransferList::EventLog, line);
  if (!ClockDriftExceeds(ClockDifferenceSeconds(r), settings_.clockThresholdSeconds)) {
    // A later reading within the threshold does not overwrite the warning line of an earlier one
    // that exceeded it.
    if (!exceeded_) host_.view.SetText(TransferLabel::ClockCheck, line);
  } else {
    const std::string text = ClockWarningText(r, settings_.clockThresholdSeconds);
    host_.view.SetText(TransferLabel::ClockCheck, line + " — больше допустимого");
    host_.view.AddLine(TransferList::EventLog, text);
    // Shown once a transfer; the second clock read of the same transfer
    // would repeat it word for word.
    if (!exceeded_) host_.dialogs.ShowMessageBox(text, 10);
    exceeded_ = true;
  }
}

void SessionEvidence::SettingsRead(const DeviceSnapshot& device, const DownloadOptions& o) {
  const std::string& serial = device.Serial;
  if (serial.empty()) return;
  // logged_ moves past each row written, so a second SettingsRead in the same transfer appends
  // only newer readings. A failed append stops the loop and is retried on the next call.
  for (; logged_ < readings_.size(); ++logged_) {
    const ClockLogStatus st = AppendClockLog(DeviceTableDir(o.dataDir, serial), serial,
                                             readings_[logged_], settings_.clockThresholdSeconds);
    if (!st.ok) {
      host_.view.AddLine(TransferList::EventLog, st.text);
      break;
    }
  }
  // The snapshot step is independent of the clock check and runs only when settings history is on.
  if (!settings_.settingsHistory) return;
  const SnapshotStatus st =
      KeepSnapshotIfChanged(o.devDir, serial, device.Image(), host_.clock.Now());
  if (!st.ok) {
    host_.view.AddLine(TransferList::EventLog,
                       "Не удалось сохранить копию настроек прибора: " + st.text);
  } else if (st.kept) {
    host_.view.AddLine(TransferList::EventLog,
                       "Настройки прибора изменились: сохранена копия с датой считывания");
  }
}

}  // namespace vorn
