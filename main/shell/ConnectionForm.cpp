/*
 * Maps between the settings record and the connection window's controls. FromRecord reads each
 * control from the record; ApplyTo writes them back and works out which links to close or open;
 * ChosenAddress picks the address text to store. kKindOrder fixes the order of the 12
 * download-kind boxes for both directions. IsPortBinding checks a port binding text, and
 * CheckRegistryFolder derives the device and data directories from a chosen folder.
 */
#include "main/shell/ConnectionForm.h"

#include <algorithm>

#include "common/Numbers.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

// Box index is 3*(channel-1)+position here: channel 2's daily box is 3*1+1 = 4.
constexpr DownloadKind kKindOrder[3] = {DownloadKind::Monthly, DownloadKind::Daily,
                                        DownloadKind::Hourly};

}  // namespace

// Takes long long so an oversized typed depth still clamps: 75 gives 60, and 0 or -5 give 1.
int ClampDownloadDays(long long days) {
  if (days > ConnectionForm::kMaxDays) return ConnectionForm::kMaxDays;
  if (days < ConnectionForm::kMinDays) return ConnectionForm::kMinDays;
  return static_cast<int>(days);
}

// nullopt on a failed parse, so callers can tell bad text from a typed 0.
std::optional<long long> WholeNumber(const std::string& text) {
  long long v = 0;
  if (!TryStrToInt(text, v)) return std::nullopt;
  return v;
}

// Unlike LinkKindOf, the modem keeps its own kind; any unknown number falls to RS232.
LinkKind PendingKindOf(int linkType) {
  if (linkType == TIniRecord::kLinkModem) return LinkKind::RS232M;
  if (linkType == TIniRecord::kLinkRS485) return LinkKind::RS485;
  return LinkKind::RS232;
}

int LinkTypeNumber(LinkKind chosen) {
  if (chosen == LinkKind::RS232M) return TIniRecord::kLinkModem;
  if (chosen == LinkKind::RS485) return TIniRecord::kLinkRS485;
  return TIniRecord::kLinkDirect;
}

LinkKind LinkKindOf(int linkType) {
  return linkType == TIniRecord::kLinkRS485 ? LinkKind::RS485 : LinkKind::RS232;
}

ConnectionForm ConnectionForm::FromRecord(const TIniRecord& ini) {
  ConnectionForm f;
  const int port = ini.ComPortNo();
  // Port 0 or anything above 256 shows as the first item.
  f.portIndex = (port >= 1 && port <= kPorts) ? port - 1 : 0;
  for (int n = 1; n <= 4; ++n) {
    for (int k = 0; k < 3; ++k) {
      f.kinds[static_cast<size_t>(3 * (n - 1) + k)] = ini.DownloadKindChecked(n, kKindOrder[k]);
    }
  }
  f.depthText = std::to_string(ini.DownloadDays());
  f.timeoutText = std::to_string(ini.ResponseTimeout());
  f.readParamArchive = ini.ReadParamArchive();
  const uint8_t type = ini.LinkType();
  f.linkType = (type >= TIniRecord::kLinkDirect && type <= TIniRecord::kLinkRS485)
                   ? type
                   : TIniRecord::kLinkDirect;
  // The modem flag chooses "Модем" whatever the type says; without it a
  // record of type 2 still means the modem (a radio choice cannot be empty).
  if (ini.ModemLink()) f.linkType = TIniRecord::kLinkModem;
  f.pulseDial = ini.PulseDial();
  f.gsmModem = ini.GsmModem();
  f.modemWait = ini.ModemWaitTime();
  // An address of 0 leaves the field empty.
  if (ini.RS485Address() != 0) f.addressText = std::to_string(ini.RS485Address());
  return f;
}

std::optional<int> ConnectionForm::ChosenAddress() const {
  if (!useAddress) return std::nullopt;
  // The window's own text wins when non-empty, else the device's stored one; a number outside int
  // range gives none.
  const std::string& text = !addressText.empty() ? addressText : registryAddressText;
  auto v = WholeNumber(text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

ConnectionApply ConnectionForm::ApplyTo(TIniRecord& ini, LinkKind& linkKind,
                                        LinkKind pendingKind) const {
  ConnectionApply out;
  // Port, timeout, depth and link kind: a text that is not a number ends
  // these steps; the rest of Apply still runs.
  ini.SetComPortNo(std::clamp(portIndex, 0, kPorts - 1) + 1);
  auto timeout = WholeNumber(timeoutText);
  auto depth = WholeNumber(depthText);
  // A timeout outside int32 is not stored either, and then the depth and link steps are skipped
  // even when the depth text is a number.
  if (timeout && *timeout >= INT32_MIN && *timeout <= INT32_MAX) {
    ini.SetResponseTimeout(static_cast<int32_t>(*timeout));
    if (depth) {
      ini.SetDownloadDays(ClampDownloadDays(*depth));
      const LinkKind oldKind = linkKind;
      linkKind = LinkKindOf(linkType);
      // Leaving a monitor link for the cable or the reverse takes the old
      // link down; it would otherwise keep the port or the monitor.
      if (IsMonitorKind(oldKind) != IsMonitorKind(linkKind) && oldKind != pendingKind) {
        out.close.push_back(oldKind);
      }
      // Example: modem chosen gives linkKind RS232 but pendingKind RS232M, so RS232M is also
      // closed and `open` stays false.
      if (pendingKind != linkKind) {
        out.close.push_back(pendingKind);
        out.open = pendingKind != LinkKind::RS232M;
      }
      out.linkStepsDone = true;
    }
  }

  // Everything from here runs even when the steps above stopped early.
  ini.SetUpdateExisting(true);
  ini.SetLinkType(static_cast<uint8_t>(
      std::clamp(linkType, int{TIniRecord::kLinkDirect}, int{TIniRecord::kLinkRS485})));
  ini.SetReadParamArchive(readParamArchive);
  for (int n = 1; n <= 4; ++n) {
    for (int k = 0; k < 3; ++k) {
      ini.SetDownloadKindChecked(n, kKindOrder[k], kinds[static_cast<size_t>(3 * (n - 1) + k)]);
    }
  }
  ini.SetPulseDial(pulseDial);
  ini.SetGsmModem(gsmModem);
  // Kept in step with linkType so that FromRecord reads the same choice back.
  ini.SetModemLink(linkType == TIniRecord::kLinkModem);
  // With no chosen address the record keeps its previous one.
  if (auto address = ChosenAddress()) ini.SetRS485Address(*address);
  ini.SetModemWaitTime(modemWait);
  return out;
}

bool IsPortBinding(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    // Blanks, control characters and '=' are refused anywhere in the text.
    if (c <= ' ' || c == '=') return false;
  }
  // "/" alone is refused; any longer absolute path is taken as it stands.
  if (text[0] == '/') return text.size() > 1;
  const std::string scheme = "tcp://";
  if (text.compare(0, scheme.size(), scheme) != 0) return false;
  const std::string rest = text.substr(scheme.size());
  // rfind takes the last colon, so the host part may itself contain colons; a colon right after
  // the scheme means an empty host and is refused.
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string port = rest.substr(colon + 1);
  if (port.empty() || port.size() > 5) return false;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
  }
  const int n = std::stoi(port);
  return n >= 1 && n <= 65535;
}

RegistryLocation CheckRegistryFolder(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  RegistryLocation r;
  std::string found;  // the exact accepted name
  std::string other;  // the registry under another spelling
  std::error_code ec;
  // With the error_code form, an unreadable folder ends the loop with nothing found, which leads
  // to the refusal.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == "Vorn2dev.DBF" || name == "Vorn2dev.dbf") {
      found = name;
      break;
    }
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // When several other spellings exist, the last one listed is named.
    if (lower == "vorn2dev.dbf") other = name;
  }
  if (found.empty()) {
    std::string chosen = !other.empty() ? other : folder.filename().string();
    // A folder path that ends in a separator has an empty filename, so its parent's name is used.
    if (chosen.empty()) chosen = folder.parent_path().filename().string();
    r.message = "Откройте пожалуйста файл Vorn2dev.DBF, а не " + chosen;
    return r;
  }
  std::string dir = folder.string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  r.ok = true;
  r.devDir = Utf8Prefix(dir + "/", TIniRecord::kPathCapacity);
  const size_t len = Utf8Length(dir);
  // The last three characters are counted in UTF-8: "/data/DBF" gives "/data/"; three characters
  // or fewer give an empty data directory.
  r.dataDir = len > 3 ? Utf8Prefix(dir, len - 3) : std::string();
  return r;
}

}  // namespace vorn
