#include "common/serial/PortNames.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/AtomicFile.h"
#include "common/serial/TcpTransport.h"
#include "common/serial/TermiosTransport.h"

namespace vorn {

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool AllDigits(const std::string& s) {
  // Allows one to three digits only, so std::stoi below never sees a value too large to convert.
  if (s.empty() || s.size() > 3) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "COM5" or "5" -> 5; 0 when the text is no COM number.
int ComNumberOf(const std::string& text) {
  // The COM prefix matches in any letter case and is removed only when something follows it. A
  // lone "COM" stays as it is and fails the digit test.
  std::string t = Trim(text);
  if (t.size() > 3 && (t[0] == 'C' || t[0] == 'c') && (t[1] == 'O' || t[1] == 'o') &&
      (t[2] == 'M' || t[2] == 'm')) {
    t = t.substr(3);
  }
  // The connection window offers COM1..COM256; longer digit runs are no port.
  if (!AllDigits(t) || t.size() > 3) return 0;
  const int n = std::stoi(t);
  // Example: "com12" gives 12, while "COM300" and "COM0" give 0.
  return n >= 1 && n <= 256 ? n : 0;
}

std::string IniPath(const std::string& programDir) {
  // An empty program directory means the current directory.
  return (programDir.empty() ? std::string(".") : programDir) + "/ports.ini";
}

// "ttyUSB10" after "ttyUSB9": the prefix, then the number.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Splits off the trailing digit run; no digits, or more than nine, count as -1, which sorts
  // before any number. Pairs compare the prefix first, so "ttyUSB9" (9) precedes "ttyUSB10" (10).
  auto split = [](const std::string& s) {
    size_t d = s.size();
    while (d > 0 && std::isdigit(static_cast<unsigned char>(s[d - 1]))) --d;
    const std::string digits = s.substr(d);
    return std::make_pair(s.substr(0, d),
                          digits.empty() || digits.size() > 9 ? -1L : std::stol(digits));
  };
  return split(a) < split(b);
}

}  // namespace

std::vector<std::string> ListSerialDevices(const std::string& devDir) {
  namespace fs = std::filesystem;
  // Built-in ports first, then USB adapters, then modems' ACM ports.
  const char* const prefixes[] = {"ttyS", "ttyUSB", "ttyACM"};
  std::vector<std::string> kinds[3], byId;
  std::error_code ec;
  // With the error_code overload, a missing or unreadable directory yields no entries instead of
  // throwing.
  for (const auto& e : fs::directory_iterator(devDir, ec)) {
    const std::string name = e.path().filename().string();
    for (int k = 0; k < 3; ++k) {
      const size_t n = std::char_traits<char>::length(prefixes[k]);
      // A name must be a prefix followed by at least one digit and nothing else. So a bare "ttyS"
      // or "ttyUSB0.lock" is left out.
      if (name.size() > n && name.compare(0, n, prefixes[k]) == 0 &&
          std::all_of(name.begin() + static_cast<long>(n), name.end(),
                      [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        kinds[k].push_back(name);
      }
    }
  }
  std::vector<std::string> out;
  // Each group is sorted on its own, which keeps the groups in prefix order.
  for (auto& names : kinds) {
    std::sort(names.begin(), names.end(), NaturalLess);
    for (const auto& name : names) out.push_back(devDir + "/" + name);
  }
  // The by-id links come after the numbered devices, listed by full path in plain string order. A
  // missing by-id directory adds nothing.
  for (const auto& e : fs::directory_iterator(devDir + "/serial/by-id", ec))
    byId.push_back(e.path().string());
  std::sort(byId.begin(), byId.end());
  out.insert(out.end(), byId.begin(), byId.end());
  return out;
}

bool CheckPortName(const std::string& name, std::string* why) {
  auto fail = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (name.empty()) return fail("Не указано устройство порта");
  for (char c : name) {
    // Control characters and '=' would break the one-line key=value form of ports.ini.
    if (static_cast<unsigned char>(c) < 0x20 || c == '=')
      return fail("Недопустимый символ в имени порта \"" + name + "\"");
  }
  if (name.rfind("tcp://", 0) == 0) {
    const std::string rest = name.substr(6);
    // Splitting at the last colon keeps colons inside the host, as in "[::1]:4000".
    const size_t colon = rest.rfind(':');
    const std::string host = colon == std::string::npos ? "" : rest.substr(0, colon);
    const std::string port = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const bool digits =
        !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c));
        });
    // At most five digits keeps std::stol in range. Port 0 and values above 65535 are refused.
    if (host.empty() || !digits || std::stol(port) < 1 || std::stol(port) > 65535)
      return fail("Адрес сервера портов пишется как tcp://узел:порт (порт 1-65535), а не \"" +
                  name + "\"");
    return true;
  }
  if (name[0] != '/')
    return fail(
        "Устройство порта указывается полным путём (/dev/...) или как tcp://узел:порт, "
        "а не \"" +
        name + "\"");
  return true;
}

std::map<int, std::string> ReadPortBindings(const std::string& programDir) {
  std::map<int, std::string> out;
  std::ifstream in(IniPath(programDir));
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    // Lines starting with ';' or '#' are comments.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    // A key shorter than four characters cannot hold the COM prefix and a digit, and an empty
    // value is no binding.
    if (key.size() < 4 || value.empty()) continue;
    const int n = ComNumberOf(key);
    // Bare digits such as "5=" are refused here, although ComNumberOf accepts them. A key repeated
    // later replaces the earlier binding.
    if (n > 0 && !AllDigits(key)) out[n] = value;
  }
  return out;
}

bool WritePortBindings(const std::string& programDir, const std::map<int, std::string>& bindings,
                       std::string* error) {
  const std::string path = IniPath(programDir);
  std::string text;
  // Iterating the std::map writes the bindings in ascending COM order.
  for (const auto& [n, name] : bindings) text += "COM" + std::to_string(n) + "=" + name + "\n";
  std::string why;
  if (!WriteFileWhole(path, text, Existing::Replace, &why)) {
    if (error) *error = "cannot write " + path + ": " + why;
    return false;
  }
  return true;
}

std::string ResolveComPort(int comNumber, const std::string& programDir) {
  const auto bindings = ReadPortBindings(programDir);
  const auto it = bindings.find(comNumber);
  if (it != bindings.end()) return it->second;
  // Example: an unbound COM12 gives /dev/ttyS11, and numbers below 1 give /dev/ttyS0. The file is
  // read again on every call.
  return "/dev/ttyS" + std::to_string(comNumber > 0 ? comNumber - 1 : 0);
}

std::string ResolvePortName(const std::string& portText, const std::string& programDir) {
  const int n = ComNumberOf(portText);
  if (n > 0) return ResolveComPort(n, programDir);
  // Non-COM text is returned trimmed, so " /dev/pts/7 " opens /dev/pts/7.
  return Trim(portText);
}

std::unique_ptr<ByteTransport> OpenPortTransport(const std::string& name, std::string* error) {
  static const std::string kTcp = "tcp://";
  // The scheme is stripped before connecting. Every other name goes to the termios transport.
  if (name.rfind(kTcp, 0) == 0) return TcpTransport::Connect(name.substr(kTcp.size()), error);
  return TermiosTransport::Open(name, error);
}

}  // namespace vorn
