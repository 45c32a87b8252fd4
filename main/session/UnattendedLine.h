#pragma once
// One modem line of a polling run over several lines, for a front end that cannot
// ask from the lines' threads (the polling window): a device session of its
// own on one port, whose questions are answered "Нет" as a countdown that
// runs out would, whose messages are kept as the line's last word, and whose
// downloads have a time limit. The settings record is a copy; the registry
// and the settings description are written under the run's shared lock.
//
//   UnattendedLine line("COM2", ini, programDir, writes, 3600);
//   PollLine p{"COM2", [&](const PollTarget& t) { return line.Download(t); }, {}};
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/Host.h"
#include "common/TransferView.h"
#include "common/UserDialogs.h"
#include "main/session/DeviceSession.h"
#include "main/session/DownloadDeadline.h"
#include "main/session/PollingLines.h"

namespace vorn {

class UnattendedLine final : public UserDialogs, public TransferView {
 public:
  // `port`: a COM name or a device path; `limitSeconds` 0: no time limit.
  UnattendedLine(const std::string& port, const TIniRecord& ini, const std::string& programDir,
                 std::mutex& sharedWrites, int limitSeconds);
  ~UnattendedLine() override;

  // On the line's thread: dials the target's number (modem) and downloads.
  LineOutcome Download(const PollTarget& target);
  void Close();
  const std::string& Port() const { return port_; }
  // The last message a download of this line showed (UTF-8).
  std::string LastMessage() const;

  // UserDialogs
  void ShowMessageBox(const std::string& text, int countdownSeconds) override;
  void ShowInfoBox(const std::vector<std::string>& lines, const std::string& caption) override;
  Answer AskYesNo(const std::string& text, const std::string& caption,
                  int countdownSeconds) override;
  // TransferView: kept for the dialler, which reads its labels back.
  void SetText(TransferLabel label, const std::string& text) override;
  std::string Text(TransferLabel label) const override;
  void SetErrorLabelVisible(bool) override {}
  void AddLine(TransferList, const std::string&) override {}
  void ClearList(TransferList) override {}
  void SetProgress(int) override {}

 private:
  std::string port_;
  int limitSeconds_;
  DownloadDeadline pump_;
  Host host_;
  TIniRecord ini_;
  LinkFields fields_;
  CurrentDevice current_;
  std::unique_ptr<DeviceSession> session_;
  RegisterRequest request_;
  std::map<TransferLabel, std::string> labels_;
  mutable std::mutex messageMu_;
  std::string lastMessage_;
};

}  // namespace vorn
