/*
 * Simulates a Hayes-style modem with three states. In Command, CommandByte echoes and collects a
 * line, and Execute runs it; a D command calls StartDial, which moves the modem to Dialling.
 * Advance ends the dial at dialDueMs_ with a result, entering Data on a connect. In Data, each
 * byte goes to the device callback, and DataByte watches for "+++". Advance emits the OK once the
 * escape's silence has passed. Feed always calls Advance first, so output that fell due earlier is
 * placed ahead of anything the new byte produces.
 */
#include "sim/SimModem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace vorn::sim {

namespace {

constexpr std::string_view kOk = "\r\nOK\r\n";
constexpr std::string_view kError = "\r\nERROR\r\n";
// Longer command lines are refused whole, as a modem's buffer overflows.
constexpr size_t kLineMax = 255;

// Only the two CONNECT outcomes raise the carrier; Busy, NoCarrier and Silent leave it down.
bool Connects(ModemAnswer answer) {
  return answer == ModemAnswer::Connect9600 || answer == ModemAnswer::Connect14400;
}

}  // namespace

SimModem::SimModem(DeviceSide device, ModemOptions options)
    : device_(std::move(device)), options_(options) {}

// The names are the ones AnswerByName accepts; "?" covers values outside the enum.
const char* SimModem::AnswerName(ModemAnswer answer) {
  switch (answer) {
    case ModemAnswer::Connect9600:
      return "connect";
    case ModemAnswer::Connect14400:
      return "connect14400";
    case ModemAnswer::Busy:
      return "busy";
    case ModemAnswer::NoCarrier:
      return "no-carrier";
    case ModemAnswer::Silent:
      return "silent";
  }
  return "?";
}

// Linear inverse of AnswerName; an unknown name gives nullopt.
std::optional<ModemAnswer> SimModem::AnswerByName(std::string_view name) {
  for (ModemAnswer a : {ModemAnswer::Connect9600, ModemAnswer::Connect14400, ModemAnswer::Busy,
                        ModemAnswer::NoCarrier, ModemAnswer::Silent}) {
    if (name == AnswerName(a)) return a;
  }
  return std::nullopt;
}

void SimModem::Trace(const std::string& text) const {
  if (trace_) trace_("modem: " + text);
}

// Modem text is merged into the last entry when that entry has the same time and did not come from
// the device, so an echo and its answer at one instant make a single Timed.
void SimModem::Emit(int64_t atMs, std::string_view text, std::vector<Timed>& out) {
  if (text.empty()) return;
  if (out.empty() || out.back().atMs != atMs || out.back().fromDevice) {
    out.push_back({atMs, {}, false});
  }
  out.back().bytes.insert(out.back().bytes.end(), text.begin(), text.end());
}

void SimModem::Feed(uint8_t byte, int64_t monoMs, std::vector<Timed>& out) {
  // Due results come before this byte's own output, even when the host looks late.
  Advance(monoMs, out);
  switch (state_) {
    case State::Command:
      CommandByte(byte, monoMs, out);
      return;
    case State::Dialling:
      // Kept simple: what the host sends while the call is set up is lost.
      return;
    case State::Data:
      DataByte(byte, monoMs, out);
      return;
  }
}

void SimModem::Advance(int64_t monoMs, std::vector<Timed>& out) {
  // The state drops to Command first, so Busy, NoCarrier and Silent leave the modem ready for
  // commands.
  if (state_ == State::Dialling && monoMs >= dialDueMs_) {
    state_ = State::Command;
    switch (callAnswer_) {
      case ModemAnswer::Connect9600:
        Emit(dialDueMs_, "\r\nCONNECT 9600\r\n", out);
        break;
      case ModemAnswer::Connect14400:
        Emit(dialDueMs_, "\r\nCONNECT 14400\r\n", out);
        break;
      case ModemAnswer::Busy:
        Emit(dialDueMs_, "\r\nBUSY\r\n", out);
        break;
      case ModemAnswer::NoCarrier:
        Emit(dialDueMs_, "\r\nNO CARRIER\r\n", out);
        break;
      case ModemAnswer::Silent:
        break;
    }
    // A fresh call starts with no partial escape.
    if (Connects(callAnswer_)) {
      state_ = State::Data;
      carrier_ = true;
      plusCount_ = 0;
      escapeDueMs_.reset();
    }
    Trace(std::string("call ") + AnswerName(callAnswer_));
  }
  if (state_ == State::Data && escapeDueMs_ && monoMs >= *escapeDueMs_) {
    // The OK is stamped with the time the escape fell due, not the time of the call. Carrier is
    // kept, so the call stays up until HangUp or ATH.
    Emit(*escapeDueMs_, kOk, out);
    state_ = State::Command;
    escapeDueMs_.reset();
    plusCount_ = 0;
    line_.clear();
    overflow_ = false;
    Trace("escape: command mode, carrier kept");
  }
}

std::optional<int64_t> SimModem::NextDueMs() const {
  if (state_ == State::Dialling) return dialDueMs_;
  // In data mode this is nullopt unless three '+' bytes are waiting out their silence.
  if (state_ == State::Data) return escapeDueMs_;
  return std::nullopt;
}

bool SimModem::Carrier(int64_t monoMs) const {
  if (carrier_) return true;
  // Predicts a connect that is due but not yet emitted, so the host sees the carrier at dialDueMs_
  // even before Advance runs.
  return state_ == State::Dialling && monoMs >= dialDueMs_ && Connects(callAnswer_);
}

void SimModem::HangUp() {
  // Traces only when there was a call or a dial to end; a hang-up while idle is silent.
  if (carrier_ || state_ != State::Command) Trace("hang up");
  state_ = State::Command;
  carrier_ = false;
  plusCount_ = 0;
  escapeDueMs_.reset();
  line_.clear();
  overflow_ = false;
}

void SimModem::CommandByte(uint8_t byte, int64_t monoMs, std::vector<Timed>& out) {
  // The echo goes out before the byte is acted on, so ATE0 still echoes its own CR, and echo
  // changes apply from the next byte.
  if (echo_) Emit(monoMs, std::string_view(reinterpret_cast<const char*>(&byte), 1), out);
  if (byte == '\r') {
    // The moved-from line_ is cleared explicitly, leaving it in a known empty state for the next
    // command.
    const std::string line = std::move(line_);
    const bool overflow = overflow_;
    line_.clear();
    overflow_ = false;
    // An overflowed line is refused whole without being executed. An empty reply from Execute
    // emits nothing, because Emit ignores empty text.
    Emit(monoMs, overflow ? std::string(kError) : Execute(line, monoMs), out);
    return;
  }
  if (byte == '\n') return;  // hosts that end their lines with CR LF
  // A backspace is echoed but removes the last collected character. For example, "ATX\bZ" runs as
  // ATZ.
  if (byte == 0x08) {
    if (!line_.empty()) line_.pop_back();
    return;
  }
  // Bytes past kLineMax are dropped, and only the flag remembers them until the CR.
  if (line_.size() >= kLineMax) {
    overflow_ = true;
    return;
  }
  line_.push_back(static_cast<char>(byte));
}

void SimModem::DataByte(uint8_t byte, int64_t monoMs, std::vector<Timed>& out) {
  // No guard time is asked for before the first '+': a host hanging up sends
  // "+++" right behind its last data. Each '+' must follow the previous one
  // within the guard time; the silence after the third is checked in Advance.
  if (byte == '+') {
    // An escape is already pending, so any further '+' cancels it and the count starts again.
    if (escapeDueMs_) {
      escapeDueMs_.reset();  // a fourth '+' spoils the escape
      plusCount_ = 0;
    } else {
      // A gap longer than guardMs restarts the count at this '+'. For example, '+' at 0 ms and '+'
      // at 1500 ms gives 1500 > 1000, so the second '+' becomes the first of a new run.
      if (plusCount_ > 0 && monoMs - lastPlusMs_ > options_.guardMs) plusCount_ = 0;
      ++plusCount_;
      lastPlusMs_ = monoMs;
      // For example, a third '+' at 400 ms with guardMs 1000 makes the escape due at 1400. Advance
      // fires it then, unless another byte arrives first.
      if (plusCount_ == 3) escapeDueMs_ = monoMs + options_.guardMs;
    }
  } else {
    plusCount_ = 0;
    escapeDueMs_.reset();
  }
  // The '+' bytes reach the device too; it takes them for noise.
  std::vector<uint8_t> reply;
  // Every data byte, '+' included, is passed on, and any reply is tagged fromDevice.
  device_(byte, monoMs, reply);
  if (!reply.empty()) out.push_back({monoMs, std::move(reply), true});
}

std::string SimModem::Execute(const std::string& line, int64_t monoMs) {
  std::string cmd;
  // Spaces are stripped and letters uppercased, so "at s0 = 12" runs as ATS0=12.
  for (char c : line) {
    if (c != ' ') cmd.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // A bare CR gives no result at all.
  if (cmd.empty()) return "";
  Trace("command " + line);
  if (cmd.size() < 2 || cmd[0] != 'A' || cmd[1] != 'T') return std::string(kError);

  size_t pos = 2;
  // An absent number counts as 0, as on Hayes modems; false when absent.
  auto number = [&](int& value) {
    const size_t start = pos;
    int v = 0;
    while (pos < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[pos]))) {
      // For example, "256" steps through 2, 25 and 256; a longer run of digits stays at 1000.
      v = std::min(v * 10 + (cmd[pos] - '0'), 1000);
      ++pos;
    }
    value = v;
    return pos > start;
  };
  std::string info;
  // Commands run left to right and take effect at once. An error later in the line returns ERROR
  // alone, with the earlier commands already applied.
  while (pos < cmd.size()) {
    const char c = cmd[pos++];
    int n = 0;
    switch (c) {
      case 'E':
        number(n);
        if (n > 1) return std::string(kError);
        echo_ = n == 1;
        break;
      case 'Z':
        number(n);
        if (n != 0) return std::string(kError);
        HangUp();
        // ATZ ends any call and restores the S0 and echo saved by &W.
        s0_ = storedS0_;
        echo_ = storedEcho_;
        break;
      case 'P':
        mode_ = DialMode::Pulse;
        break;
      case 'T':
        mode_ = DialMode::Tone;
        break;
      case 'D':
        // The dial string is the rest of the line; the result comes later.
        if (!StartDial(cmd.substr(pos), monoMs)) return std::string(kError);
        return info;
      case 'H':
        number(n);
        if (n != 0) return std::string(kError);
        HangUp();
        break;
      case '&': {
        if (pos >= cmd.size()) return std::string(kError);
        const char what = cmd[pos++];
        number(n);
        // &K0 is accepted and changes nothing; any other &K value, and any & letter other than K
        // or W, is an error.
        if (what == 'K' && n == 0) break;
        if (what == 'W' && n == 0) {
          storedS0_ = s0_;
          storedEcho_ = echo_;
          break;
        }
        return std::string(kError);
      }
      case 'S':
        // Only register 0 exists, and it must be named explicitly: "ATS" with no number, or
        // "ATS7", is refused.
        if (!number(n) || n != 0 || pos >= cmd.size()) return std::string(kError);
        if (cmd[pos] == '=') {
          ++pos;
          // "S0=" with no digits sets the register to 0.
          number(n);
          if (n > 255) return std::string(kError);
          s0_ = n;
        } else if (cmd[pos] == '?') {
          ++pos;
          char text[16];
          // S0 is printed as three digits, so 4 becomes "004".
          std::snprintf(text, sizeof text, "\r\n%03d\r\n", s0_);
          info += text;
        } else {
          return std::string(kError);
        }
        break;
      default:
        return std::string(kError);
    }
  }
  return info + std::string(kOk);
}

bool SimModem::StartDial(const std::string& text, int64_t monoMs) {
  // A call kept after an escape still holds carrier_, so dialling is refused until ATH or HangUp.
  if (carrier_) return false;  // still in a call: hang up first
  constexpr std::string_view kDialSigns = "*#,-W!@()";
  std::string number;
  bool digits = false;
  DialMode mode = mode_;
  for (char c : text) {
    // P and T inside the dial string switch the mode but are not stored in the number. For
    // example, "P333" is logged as "333", pulse.
    if (c == 'P' || c == 'T') {
      mode = c == 'P' ? DialMode::Pulse : DialMode::Tone;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (kDialSigns.find(c) == std::string_view::npos) {
      return false;
    }
    number.push_back(c);
  }
  if (!digits) return false;
  mode_ = mode;  // a mode letter in the dial string stays in force, as on Hayes modems
  dials_.push_back({number, mode, monoMs});
  // The lookup uses the number as stored, without mode letters, so "ATDP333" matches an entry for
  // "333".
  const auto own = options_.numbers.find(number);
  callAnswer_ = own == options_.numbers.end() ? options_.answer : own->second;
  state_ = State::Dialling;
  // For example, a dial at 100 ms with the default 2000 ms delay is due at 2100.
  dialDueMs_ = monoMs + options_.connectDelayMs;
  Trace("dialling " + number + (mode == DialMode::Pulse ? " (pulse)" : " (tone)"));
  return true;
}

}  // namespace vorn::sim
