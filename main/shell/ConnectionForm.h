#pragma once
// What the connection settings window shows and stores, without the window:
// the control values taken from the settings record, the Apply rules that
// write them back (depth clamped to 1..60, texts that are not numbers
// skipped) and the link changes Apply asks for.
//
//   ConnectionForm f = ConnectionForm::FromRecord(ini);
//   f.depthText = "75";
//   ConnectionApply a = f.ApplyTo(ini, fields.LinkKind, pendingKind);
//   // ini.DownloadDays() == 60; a.close / a.open tell what to do with the link
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/link/LinkKind.h"
#include "main/shell/TIniRecord.h"

namespace vorn {

// Link changes Apply asks for, in this order: take down each kind in
// `close` (the link kind set to it for the call), then bring the link of
// the applied kind up when `open` is set.
struct ConnectionApply {
  std::vector<LinkKind> close;
  bool open = false;
  // False when a field that is not a number ended the port, timeout, depth
  // and link-kind steps early.
  bool linkStepsDone = false;
};

// Where a chosen registry folder puts the directories.
struct RegistryLocation {
  bool ok = false;
  std::string devDir;   // folder + "/", at most 250 characters
  std::string dataDir;  // folder without its last three characters
  std::string message;  // refusal text when not ok
};

struct ConnectionForm {
  static constexpr int kMinDays = 1;
  static constexpr int kMaxDays = 60;
  static constexpr int kPorts = 256;

  int portIndex = 0;               // item of the "COM" list: port number - 1
  std::array<bool, 12> kinds{};    // "М1" "С1" "Ч1" ... "М4" "С4" "Ч4"
  std::string depthText = "59";    // "Глубина скачивания"
  std::string timeoutText = "50";  // "Время ожидания ответа прибора (мс)"
  bool readParamArchive = false;  // "Архив параметров прибора"
  int linkType = 1;               // 1 cable, 2 modem, 3 RS-485
  bool pulseDial = true;          // "Импульсный" (else "Тоновый")
  bool gsmModem = false;          // "GSM модем"
  int modemWait = 60;       // "Время ожидания соединения модемов"
  bool useAddress = false;  // "Использовать адрес, введенный ниже"
  std::string addressText;  // its own "Адрес" field
  std::string registryAddressText;  // the device's stored address field

  // The controls as window creation fills them from the record (a stored
  // port 0 shows as port 1, a link type out of range as the cable).
  static ConnectionForm FromRecord(const TIniRecord& ini);

  // Stores the controls in the record and changes `linkKind` as Apply does.
  // `pendingKind` is the kind of the last link-type choice, or the link
  // kind at the time the window was shown when no choice was made.
  ConnectionApply ApplyTo(TIniRecord& ini, LinkKind& linkKind, LinkKind pendingKind) const;

  // The address Apply stores when "Использовать адрес, введенный ниже" is
  // ticked; none when the box is clear or the text is not a number.
  std::optional<int> ChosenAddress() const;
};

// Depth in days kept within 1..60.
int ClampDownloadDays(long long days);
// A whole number with optional blanks around it; none otherwise.
std::optional<long long> WholeNumber(const std::string& text);
// RS232 for the cable, RS232M for the modem, RS485 for RS-485.
LinkKind PendingKindOf(int linkType);
// RS232 for the cable and the modem, RS485 for RS-485.
LinkKind LinkKindOf(int linkType);
// The settings record's link type number of a chosen type: 2 for RS232M,
// 3 for RS485, else 1.
int LinkTypeNumber(LinkKind chosen);

// What a COM number may be bound to in ports.ini: an absolute device path
// or tcp://host:port (port 1..65535); no blanks or line breaks.
bool IsPortBinding(const std::string& text);

// A registry folder is taken only when it holds the registry under exactly
// "Vorn2dev.DBF" or "Vorn2dev.dbf"; another spelling is refused by name.
RegistryLocation CheckRegistryFolder(const std::filesystem::path& folder);

}  // namespace vorn
