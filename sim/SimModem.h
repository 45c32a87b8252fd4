#pragma once
// A Hayes-compatible modem between the host's line and the simulated device.
// In command mode it echoes what the host types and answers AT commands with
// verbose result codes; after a dial it connects (or not) once the connect
// delay has passed, and in data mode every byte goes to the device until the
// host escapes with "+++". Its output may fall due with no host byte (the
// CONNECT, the OK after an escape), so it runs on an explicit time base: the
// line calls Advance whenever it looks for input.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::sim {

// What the far end does after a dial.
enum class ModemAnswer { Connect9600, Connect14400, Busy, NoCarrier, Silent };

struct ModemOptions {
  ModemAnswer answer = ModemAnswer::Connect9600;
  int64_t connectDelayMs = 2000;  // from the dial command to its result
  int64_t guardMs = 1000;         // escape: gap between the '+' bytes and silence after them
  // Answers by dialled number (as dialled, without mode letters); other
  // numbers get `answer`. A polling run meets a dead line among live ones.
  std::map<std::string, ModemAnswer> numbers;
};

enum class DialMode { Tone, Pulse };

class SimModem {
 public:
  // Output that leaves the modem at atMs. `fromDevice` marks the device's
  // replies, so that a line can apply the device's faults to them alone.
  struct Timed {
    int64_t atMs = 0;
    std::vector<uint8_t> bytes;
    bool fromDevice = false;
  };
  struct Dial {
    std::string number;  // as dialled, without the P/T mode letters
    DialMode mode = DialMode::Tone;
    int64_t atMs = 0;
  };
  // The device behind the modem: one byte in, its reply bytes appended.
  using DeviceSide = std::function<void(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply)>;

  explicit SimModem(DeviceSide device, ModemOptions options = {});

  // One byte from the host at monoMs. Whatever fell due up to monoMs comes
  // first, then the byte's own echo, answer or device reply.
  void Feed(uint8_t byte, int64_t monoMs, std::vector<Timed>& out);
  // Emits what has fallen due by monoMs. Times that go back are harmless.
  void Advance(int64_t monoMs, std::vector<Timed>& out);
  // When Advance next has something to do; nullopt while nothing is pending.
  std::optional<int64_t> NextDueMs() const;
  // The carrier as the host would see it at monoMs (a connect due by then
  // counts even before Advance).
  bool Carrier(int64_t monoMs) const;
  // A DTR drop: the call ends and the modem is back in command mode.
  void HangUp();

  bool InDataMode() const { return state_ == State::Data; }
  bool Dialling() const { return state_ == State::Dialling; }
  bool Echo() const { return echo_; }
  DialMode Mode() const { return mode_; }
  int S0() const { return s0_; }
  int StoredS0() const { return storedS0_; }
  const std::vector<Dial>& Dials() const { return dials_; }
  ModemOptions& Options() { return options_; }
  // Called with a short text for each command and change of state.
  void SetTrace(std::function<void(const std::string&)> trace) { trace_ = std::move(trace); }

  static const char* AnswerName(ModemAnswer answer);  // as on the command line
  static std::optional<ModemAnswer> AnswerByName(std::string_view name);

 private:
  enum class State { Command, Dialling, Data };

  void CommandByte(uint8_t byte, int64_t monoMs, std::vector<Timed>& out);
  void DataByte(uint8_t byte, int64_t monoMs, std::vector<Timed>& out);
  // Carries out one command line; returns the text to send back.
  std::string Execute(const std::string& line, int64_t monoMs);
  // The dial string after "D"; false when it is not one.
  bool StartDial(const std::string& text, int64_t monoMs);
  void Emit(int64_t atMs, std::string_view text, std::vector<Timed>& out);
  void Trace(const std::string& text) const;

  DeviceSide device_;
  ModemOptions options_;
  ModemAnswer callAnswer_ = ModemAnswer::Connect9600;  // of the dial in progress
  State state_ = State::Command;
  bool carrier_ = false;
  bool echo_ = true;
  bool storedEcho_ = true;
  DialMode mode_ = DialMode::Tone;
  int s0_ = 0;
  int storedS0_ = 0;
  std::string line_;       // command being typed
  bool overflow_ = false;  // it grew past the buffer
  int64_t dialDueMs_ = 0;
  int plusCount_ = 0;
  int64_t lastPlusMs_ = 0;
  std::optional<int64_t> escapeDueMs_;
  std::vector<Dial> dials_;
  std::function<void(const std::string&)> trace_;
};

}  // namespace vorn::sim
