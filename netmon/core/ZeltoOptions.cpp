/*
 * Stores the monitor's options as twenty 4-byte float slots in an 80-byte file. ReadOption and
 * WriteOption work on one slot at a time. LoadMonitorSettings turns the slots into settings with a
 * default for each bad value. OptionsDamage judges the file as a whole so Start can set it aside.
 */
#include "netmon/core/ZeltoOptions.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "common/AtomicFile.h"
#include "netmon/modbus/LineRate.h"

namespace vorn::netmon {

namespace {

constexpr size_t kFileSize = 80;

std::string ReadAll(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  *exists = static_cast<bool>(in);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Rounded(float v) {
  // Non-finite or huge values give -1, which no slot accepts, and keep lround from overflowing.
  if (!std::isfinite(v) || std::fabs(v) > 1e9f) return -1;
  return static_cast<int>(std::lround(v));
}

}  // namespace

float ReadOption(const std::string& folder, int slot) {
  if (slot < 0 || slot >= 20) return kOptionNotSet;
  bool exists = false;
  const std::string bytes = ReadAll(folder + "/" + kOptionsFile, &exists);
  // A file too short to hold the slot reads as not set.
  if (!exists || bytes.size() < static_cast<size_t>(slot + 1) * 4) return kOptionNotSet;
  float v;
  std::memcpy(&v, bytes.data() + slot * 4, 4);
  return v;
}

bool WriteOption(const std::string& folder, int slot, float value, std::string* error) {
  if (slot < 0 || slot >= 20) {
    if (error) *error = "slot " + std::to_string(slot) + " outside 0..19";
    return false;
  }
  bool exists = false;
  std::string bytes = ReadAll(folder + "/" + kOptionsFile, &exists);
  // A missing or short file is padded with zeros and a longer one is cut to 80 bytes, so other
  // slots keep their values.
  bytes.resize(kFileSize, '\0');
  std::memcpy(bytes.data() + slot * 4, &value, 4);
  return WriteFileWhole(folder + "/" + kOptionsFile, bytes, Existing::Replace, error);
}

MonitorSettings LoadMonitorSettings(const std::string& folder) {
  MonitorSettings s;
  const int port = Rounded(ReadOption(folder, kSlotPort));
  s.ComPort = port >= 1 && port <= 4 ? port : 1;
  const int baud = Rounded(ReadOption(folder, kSlotBaud));
  s.BaudRate = modbus::IsListedBaud(baud) ? baud : modbus::kDefaultBaud;
  const int stop = Rounded(ReadOption(folder, kSlotStopBits));
  s.StopBits = stop == 2 ? 2 : 1;
  const int parity = Rounded(ReadOption(folder, kSlotParity));
  // Parity 1 or 2 is kept only with one stop bit; otherwise it is 0.
  s.ParityMode = (parity == 1 || parity == 2) && s.StopBits == 1 ? static_cast<uint8_t>(parity) : 0;
  const int period = Rounded(ReadOption(folder, kSlotPeriod));
  // 10 is the fallback, so a zero or unset slot also yields 10.
  s.PeriodSeconds = period == 3 || period == 5 || period == 15 || period == 20 ? period : 10;
  return s;
}

std::string OptionsDamage(const std::string& folder) {
  bool exists = false;
  const std::string bytes = ReadAll(folder + "/" + kOptionsFile, &exists);
  if (!exists) return {};
  if (bytes.size() != kFileSize)
    return "размер " + std::to_string(bytes.size()) + " байт вместо " + std::to_string(kFileSize);
  auto valid = [](int slot, int v) {
    switch (slot) {
      case kSlotPort:
        return v >= 1 && v <= 4;
      case kSlotBaud:
        return modbus::IsListedBaud(v);
      case kSlotStopBits:
        return v == 1 || v == 2;
      case kSlotParity:
        return v == 1 || v == 2;
      default:
        return v == 3 || v == 5 || v == 10 || v == 15 || v == 20;
    }
  };
  for (int slot : {kSlotPort, kSlotBaud, kSlotStopBits, kSlotParity, kSlotPeriod}) {
    float f;
    std::memcpy(&f, bytes.data() + slot * 4, 4);
    // A zero slot counts as never written, not as damage.
    if (f == 0.0f) continue;
    const int v = Rounded(f);
    // A non-integral value such as 9600.5 fails the comparison and counts as damage, as does
    // parity 3.0.
    if (static_cast<float>(v) != f || !valid(slot, v))
      return "ячейка " + std::to_string(slot) + " содержит недопустимое значение";
  }
  return {};
}

}  // namespace vorn::netmon
