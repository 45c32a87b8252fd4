/*
 * Wires one unattended modem line. In the constructor, members are built in declaration order: the
 * pump first, with a stop callback that sets host_.AbortCode, then host_, which is given the pump
 * and this object as dialogs and view, and after them a DeviceSession on the copied ini_. Download
 * hands the line's request and time limit to DownloadOnLine and records abandonment as the last
 * message. The dialog methods only record text or answer no.
 */
#include "main/session/UnattendedLine.h"

#include "main/session/PollLineDownload.h"

namespace vorn {

UnattendedLine::UnattendedLine(const std::string& port, const TIniRecord& ini,
                               const std::string& programDir, std::mutex& sharedWrites,
                               int limitSeconds)
    : port_(port),
      limitSeconds_(limitSeconds),
      pump_(SystemClock::Instance(), [this] { host_.AbortCode = AbortCode::Stopped; }),
      host_{SystemClock::Instance(), pump_, *this, *this},
      ini_(ini) {
  // The session gets ini_, the line's copy, not the caller's record.
  session_ = std::make_unique<DeviceSession>(host_, ini_, fields_, current_, programDir);
  session_->SetPortOverride(port);
  // Several lines at once are modem lines (RS-485 has its one monitor).
  LinkOverride modem;
  // Every line is forced to the modem kind, whatever the record holds.
  modem.type = LinkKind::RS232M;
  session_->SetLinkOverride(modem);
  session_->SetSharedWrites(&sharedWrites);
  // Called after the overrides so the port, link kind and shared lock take effect.
  session_->ApplyLinkSettings();
}

UnattendedLine::~UnattendedLine() = default;

LineOutcome UnattendedLine::Download(const PollTarget& target) {
  const PollLineDownload r = DownloadOnLine(*session_, pump_, request_, target,
                                            session_->OptionsFromSettings(), limitSeconds_);
  if (r.abandoned) {
    // Countdown 0; the text becomes the line's last message like any other.
    ShowMessageBox("Скачивание прервано через " + std::to_string(limitSeconds_) + " с", 0);
  }
  return r.outcome;
}

void UnattendedLine::Close() { session_->CloseLink(); }

std::string UnattendedLine::LastMessage() const {
  // The lock pairs with ShowMessageBox, which is called from the line's thread.
  std::lock_guard lock(messageMu_);
  return lastMessage_;
}

void UnattendedLine::ShowMessageBox(const std::string& text, int) {
  std::lock_guard lock(messageMu_);
  lastMessage_ = text;
}

void UnattendedLine::ShowInfoBox(const std::vector<std::string>& lines, const std::string&) {
  // Only the first line is kept; an empty list leaves the last message as it was.
  if (!lines.empty()) ShowMessageBox(lines.front(), 0);
}

Answer UnattendedLine::AskYesNo(const std::string&, const std::string&, int) { return Answer::No; }

void UnattendedLine::SetText(TransferLabel label, const std::string& text) {
  labels_[label] = text;
}

std::string UnattendedLine::Text(TransferLabel label) const {
  const auto it = labels_.find(label);
  // A label never set reads back as empty.
  return it == labels_.end() ? std::string() : it->second;
}

}  // namespace vorn
