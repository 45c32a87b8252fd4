#pragma once
// Dialling, hanging up and programming a Hayes modem on the link's port with
// plain AT commands sent byte by byte. Answers are collected into the
// transfer window's modem response field and recognised by position: the
// text starts with the modem's CR LF, so "CONNECT 9600", "NO" (NO CARRIER)
// and "BU" (BUSY) are looked for from its third character. The fixed waits
// are sleeps on the host's clock.
#include <functional>
#include <string>

#include "common/Host.h"
#include "main/link/LinkFields.h"
#include "main/link/ModemControl.h"

namespace vorn {

class TComPort;

struct DialSettings {
  bool pulse = false;           // "Импульсный": ATP before dialling
  int connectWaitSeconds = 60;  // "Время ожидания соединения модемов"
  // The number to dial, read when the dial starts.
  std::function<std::string()> phone;
};

class HayesModemControl final : public ModemControl {
 public:
  HayesModemControl(Host& host, LinkFields& fields) : host_(host), fields_(fields) {}

  void SetDialSettings(DialSettings settings) { settings_ = std::move(settings); }
  const DialSettings& Settings() const { return settings_; }
  // The main window's status bar, for " Связь разорвана".
  std::function<void(const std::string&)> AppendStatus;

  void DialModem(DirectLink& link) override;
  void HangUpModem(DirectLink& link) override;
  // Programs the modem cabled to the port to answer after `rings` rings and
  // stores the profile; true when the register read back holds `rings`.
  bool ProgramModemAutoAnswer(DirectLink& link, int rings);

  bool Dialing = false;
  // The answer text as received, for the position checks.
  const std::string& Response() const { return response_; }

  // The number as ATD sends it: digits and the dial modifiers + * # , W P T;
  // spaces, dashes and other letters are dropped.
  static std::string DialString(const std::string& number);

  static bool SaysConnect9600(const std::string& response);
  static bool SaysNoCarrier(const std::string& response);
  static bool SaysBusy(const std::string& response);

 private:
  void Send(TComPort& port, const std::string& command);
  void ReadWaiting(TComPort& port);  // every byte already waiting, appended
  void Drop(TComPort& port, int count);
  void ClearResponse();

  Host& host_;
  LinkFields& fields_;
  DialSettings settings_;
  std::string response_;
};

}  // namespace vorn
