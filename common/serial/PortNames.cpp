#include "common/serial/PortNames.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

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
  if (s.empty() || s.size() > 3) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// "COM5" or "5" -> 5; 0 when the text is no COM number.
int ComNumberOf(const std::string& text) {
  std::string t = Trim(text);
  if (t.size() > 3 && (t[0] == 'C' || t[0] == 'c') && (t[1] == 'O' || t[1] == 'o') &&
      (t[2] == 'M' || t[2] == 'm')) {
    t = t.substr(3);
  }
  // The connection window offers COM1..COM256; longer digit runs are no port.
  if (!AllDigits(t) || t.size() > 3) return 0;
  const int n = std::stoi(t);
  return n >= 1 && n <= 256 ? n : 0;
}

std::string IniPath(const std::string& programDir) {
  return (programDir.empty() ? std::string(".") : programDir) + "/ports.ini";
}

}  // namespace

std::map<int, std::string> ReadPortBindings(const std::string& programDir) {
  std::map<int, std::string> out;
  std::ifstream in(IniPath(programDir));
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    if (key.size() < 4 || value.empty()) continue;
    const int n = ComNumberOf(key);
    if (n > 0 && !AllDigits(key)) out[n] = value;
  }
  return out;
}

bool WritePortBindings(const std::string& programDir, const std::map<int, std::string>& bindings,
                       std::string* error) {
  const std::string path = IniPath(programDir);
  std::string text;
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
  return "/dev/ttyS" + std::to_string(comNumber > 0 ? comNumber - 1 : 0);
}

std::string ResolvePortName(const std::string& portText, const std::string& programDir) {
  const int n = ComNumberOf(portText);
  if (n > 0) return ResolveComPort(n, programDir);
  return Trim(portText);
}

std::unique_ptr<ByteTransport> OpenPortTransport(const std::string& name, std::string* error) {
  static const std::string kTcp = "tcp://";
  if (name.rfind(kTcp, 0) == 0) return TcpTransport::Connect(name.substr(kTcp.size()), error);
  return TermiosTransport::Open(name, error);
}

}  // namespace vorn
