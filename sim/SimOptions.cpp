/*
 * Turns the simulator's command-line words into a SimOptions value and supplies the help text.
 * Parse walks the arguments once: bare flags set a field and move on, and every other word takes
 * the next argument as its value, checked by ToInt for numbers or by the date, modem and scenario
 * parsers. Modem settings are gathered in a local ModemOptions and copied into the result only
 * when --modem appeared somewhere, so their order does not matter. After the loop the result must
 * name exactly one of --pty and --tcp and pass Scenario::Make; the first failure stops parsing
 * with a one-line reason in error.
 */
#include "sim/SimOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace vorn::sim {

namespace {

// Parses the whole of text as a base-10 long in low..high inclusive, and writes out only on
// success. For example, "24" with 0..23 fails on the range, and "9600x" fails because end stops at
// the x.
bool ToInt(const std::string& text, long low, long high, long& out) {
  // Without this check an empty string would pass: strtol returns 0 and leaves end at the start,
  // which is already the terminating NUL.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol signals overflow only by setting errno to ERANGE, so a stale value from an earlier call
  // must be cleared first.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

// The scenario list is appended from Scenario::Catalogue, so it follows whatever scenarios that
// code knows rather than a copy kept here.
std::string SimOptions::Usage() {
  return "usage: vorn2sim (--pty LINK | --tcp PORT) [options]\n"
         "\n"
         "Plays a Ворн-2 flow computer on a pseudo-terminal or a TCP port: it answers the\n"
         "service protocol (handshake, clock and flash reads, clock writes, current values)\n"
         "with a settings image and hourly, daily, monthly and parameter-change archives.\n"
         "\n"
         "Where it listens:\n"
         "  --pty LINK            new pseudo-terminal; LINK becomes a symbolic link to it\n"
         "                        (bind a COM port to LINK in ports.ini)\n"
         "  --tcp PORT            TCP on 127.0.0.1:PORT (0 picks a free port), like a\n"
         "                        serial device server (tcp://127.0.0.1:PORT)\n"
         "\n"
         "What device it plays:\n"
         "  --scenario NAME       one of the scenarios below (default gas)\n"
         "  --serial DIGITS       serial number, 1 to 7 digits (default: the scenario's)\n"
         "  --contract-hour H     hour 0..23 at which the accounting day begins\n"
         "  --pressure-range N    upper limit of the liquid channel's pressure sensor,\n"
         "                        1..100 (gas scenario, channel 4; default 6)\n"
         "  --start dd.mm.yyyy    start of operation (default: the 15th, 13 months back)\n"
         "  --clock \"dd.mm.yyyy hh:nn:ss\"  device clock at start (default: now); it runs\n"
         "                        on in real time\n"
         "  --seed N              other archive values for the same scenario (default 1)\n"
         "\n"
         "How the line behaves:\n"
         "  --baud N              pace bytes in both directions as N baud would (10 bits\n"
         "                        per byte); default: no pacing\n"
         "  --slow-ms N           answer every request N ms late\n"
         "  --drop-every K        lose every K-th byte the device sends\n"
         "  --corrupt-crc-every K spoil the checksum of every K-th clock or flash reply\n"
         "  --corrupt-crc-first K spoil the checksums of the first K clock or flash replies\n"
         "  --silent-handshakes K stay silent for the first K handshakes\n"
         "  --silent-replies K    leave the first K clock, flash or current-values requests\n"
         "                        unanswered\n"
         "  --cut-replies K       stop the first K of those replies after --cut-after bytes\n"
         "  --cut-after N         bytes a cut reply keeps (default 10)\n"
         "  --zero-flash          flash reads back as zeros\n"
         "  --write-reply C       answer clock writes with the character C instead of K\n"
         "  --silent-writes       carry out clock writes but never answer them\n"
         "  --values-mark N       first byte N (0..255) of current values instead of 201\n"
         "  --no-drift            current values stay at the hour's archive values\n"
         "  --invalid-temperature-every K  every K-th current-values answer has no\n"
         "                        temperature (default 25; 0 never)\n"
         "  --verbose             trace every request on stderr\n"
         "  --help                this text\n"
         "  --version             the program's version\n"
         "\n"
         "RS-485 Modbus network:\n"
         "  --rs485 A[,A...]      a Modbus RTU network of devices at addresses 1..247\n"
         "                        instead of one device on a cable: function 3 and 16 on\n"
         "                        the tunnel registers 0/1 (service protocol), the\n"
         "                        current-value ring 512-575 and the export block 768-773,\n"
         "                        function 8 as echo; serial 20000 + address unless\n"
         "                        --serial is given\n"
         "  --silent-address A    the device at A never answers (repeatable)\n"
         "  --modbus-crc-every K  spoil the checksum of every K-th Modbus reply\n"
         "  --modbus-exception-every K  answer every K-th request with exception 6\n"
         "  --v118                devices report V118 and keep their ring byte-swapped\n"
         "\n"
         "Modem:\n"
         "  --modem               a Hayes modem in front of the device: it echoes and answers\n"
         "                        AT commands (AT, ATZ, ATE0/1, ATP, ATT, ATD, ATH, AT&K0,\n"
         "                        ATS0=n, ATS0?, AT&W); after a dial the device is reached in\n"
         "                        data mode until \"+++\" and a second of silence. The\n"
         "                        carrier cannot be carried over a pseudo-terminal or TCP:\n"
         "                        the host always reads it as present. When the host\n"
         "                        closes the line the modem hangs up, as on a drop of DTR.\n"
         "                        The line's faults touch only the device's bytes\n"
         "  --connect-delay MS    from the dial command to its result (default 2000)\n"
         "  --modem-answer WHAT   the result of a dial: connect (CONNECT 9600, the default),\n"
         "                        connect14400, busy, no-carrier or silent (no result)\n"
         "  --modem-number N=WHAT dials of number N get WHAT instead (repeatable)\n"
         "\n"
         "Scenarios:\n" +
         Scenario::Catalogue() +
         "\n"
         "Stop it with Ctrl+C.\n";
}

// Options are applied in argument order, so a repeated scalar option keeps its last value, while
// --rs485 and --silent-address append and --modem-number overwrites only the same number. On any
// error it returns nullopt at once, and *error is written only then.
std::optional<SimOptions> SimOptions::Parse(const std::vector<std::string>& args,
                                            std::string* error) {
  SimOptions o;
  bool modem = false;
  ModemOptions modemOptions;
  std::string modemOption;  // a modem setting given, for the message without --modem
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // --help returns before the --pty/--tcp and scenario checks, so help works with no other
    // arguments; nothing after it is looked at.
    if (a == "--help" || a == "-h") {
      o.help = true;
      return o;
    }
    // Bare flags take no value and must be tested before the value fetch below, or they would
    // swallow the next argument.
    if (a == "--verbose") {
      o.line.verbose = true;
      continue;
    }
    if (a == "--no-drift") {
      o.motion.drift = false;
      continue;
    }
    if (a == "--zero-flash") {
      o.faults.zeroFlash = true;
      continue;
    }
    if (a == "--silent-writes") {
      o.faults.silentWrites = true;
      continue;
    }
    if (a == "--v118") {
      o.v118 = true;
      continue;
    }
    if (a == "--modem") {
      modem = true;
      continue;
    }
    // Every remaining word needs a value. When it is the last argument, a word starting with "--"
    // is reported as an option missing its value and any other word as stray, e.g. a trailing "1"
    // after --modem gives "unexpected argument 1".
    if (i + 1 >= args.size()) {
      *error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unexpected argument " + a;
      return std::nullopt;
    }
    // The value is consumed by advancing i, so the loop's ++i then moves past both words.
    const std::string& v = args[++i];
    long n = 0;
    // Shared range check for numeric options: it fills n and, on failure, writes a message naming
    // the option, the bounds and the rejected text, so callers only return nullopt.
    auto number = [&](long low, long high) {
      if (ToInt(v, low, high, n)) return true;
      *error = a + " needs a number from " + std::to_string(low) + " to " + std::to_string(high) +
               ", not \"" + v + "\"";
      return false;
    };
    if (a == "--pty") {
      // An empty path is refused because an empty ptyLink is how the final check tells that --pty
      // was not given.
      if (v.empty()) {
        *error = "--pty needs a path";
        return std::nullopt;
      }
      o.ptyLink = v;
    } else if (a == "--tcp") {
      if (!number(0, 65535)) return std::nullopt;
      o.tcpPort = static_cast<int>(n);
    } else if (a == "--scenario") {
      // Scenario name and serial are stored unchecked here; Scenario::Make validates them after
      // the loop.
      o.scenario.name = v;
    } else if (a == "--serial") {
      o.scenario.serial = v;
    } else if (a == "--contract-hour") {
      if (!number(0, 23)) return std::nullopt;
      o.scenario.contractHour = static_cast<int>(n);
    } else if (a == "--pressure-range") {
      if (!number(1, 100)) return std::nullopt;
      o.scenario.pressureRange = static_cast<int>(n);
    } else if (a == "--start") {
      // ParseDate yields an empty optional for text that is not a valid dd.mm.yyyy date, such as
      // 31.02.2025.
      o.scenario.start = ParseDate(v);
      if (!o.scenario.start) {
        *error = "--start needs a date dd.mm.yyyy, not \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--clock") {
      o.scenario.clock = ParseDateTime(v);
      if (!o.scenario.clock) {
        *error = "--clock needs \"dd.mm.yyyy hh:nn:ss\", not \"" + v + "\"";
        return std::nullopt;
      }
    } else if (a == "--invalid-temperature-every") {
      // 0 is allowed here; the help text gives it as never dropping the temperature.
      if (!number(0, 100000000)) return std::nullopt;
      o.motion.invalidTemperatureEvery = static_cast<int>(n);
    } else if (a == "--seed") {
      if (!number(0, 4294967295L)) return std::nullopt;
      o.scenario.seed = static_cast<uint32_t>(n);
    } else if (a == "--baud") {
      if (!number(50, 4000000)) return std::nullopt;
      o.line.baud = static_cast<int>(n);
    } else if (a == "--slow-ms") {
      if (!number(0, 600000)) return std::nullopt;
      o.line.slowMs = static_cast<int>(n);
    } else if (a == "--drop-every") {
      // --drop-every and --corrupt-crc-every start at 1, while the first-K and silent counts
      // accept 0, where no request is affected.
      if (!number(1, 100000000)) return std::nullopt;
      o.line.dropEvery = static_cast<int>(n);
    } else if (a == "--corrupt-crc-every") {
      if (!number(1, 100000000)) return std::nullopt;
      o.faults.corruptCrcEvery = static_cast<int>(n);
    } else if (a == "--corrupt-crc-first") {
      if (!number(0, 100000000)) return std::nullopt;
      o.faults.corruptCrcFirst = static_cast<int>(n);
    } else if (a == "--silent-handshakes") {
      if (!number(0, 100000000)) return std::nullopt;
      o.faults.silentHandshakes = static_cast<int>(n);
    } else if (a == "--silent-replies") {
      if (!number(0, 100000000)) return std::nullopt;
      o.faults.silentReplies = static_cast<int>(n);
    } else if (a == "--cut-replies") {
      if (!number(0, 100000000)) return std::nullopt;
      o.faults.cutReplies = static_cast<int>(n);
    } else if (a == "--cut-after") {
      if (!number(0, 257)) return std::nullopt;
      o.faults.cutAfter = static_cast<int>(n);
    } else if (a == "--write-reply") {
      // The size counts bytes, so a character needing more than one byte in UTF-8 is refused too;
      // the single byte is stored as is.
      if (v.size() != 1) {
        *error = "--write-reply needs one character, not \"" + v + "\"";
        return std::nullopt;
      }
      o.faults.writeReply = static_cast<uint8_t>(v[0]);
    } else if (a == "--values-mark") {
      if (!number(0, 255)) return std::nullopt;
      o.faults.valuesMark = static_cast<int>(n);
    } else if (a == "--rs485") {
      // Splits v on commas, each piece a whole address 1..247. pos may reach v.size() so the piece
      // after the last comma is checked: "1,2" yields "1" and "2" and ends with pos 4, while "1,"
      // and an empty value both end with an empty piece, which ToInt refuses.
      size_t pos = 0;
      while (pos <= v.size()) {
        // find returns npos past the last comma; min turns it into v.size() so substr takes the
        // rest of the string.
        const size_t comma = std::min(v.find(',', pos), v.size());
        if (!ToInt(v.substr(pos, comma - pos), 1, 247, n)) {
          *error = "--rs485 needs addresses 1..247 separated by commas, not \"" + v + "\"";
          return std::nullopt;
        }
        // Addresses are appended in order with duplicates kept, and a second --rs485 adds to the
        // first list.
        o.rs485.push_back(static_cast<int>(n));
        pos = comma + 1;
      }
    } else if (a == "--silent-address") {
      if (!ToInt(v, 1, 247, n)) {
        *error = "--silent-address needs an address 1..247, not \"" + v + "\"";
        return std::nullopt;
      }
      o.silentAddresses.push_back(static_cast<int>(n));
    } else if (a == "--modbus-crc-every" || a == "--modbus-exception-every") {
      if (!ToInt(v, 0, 1000000, n)) {
        *error = a + " needs a count, not \"" + v + "\"";
        return std::nullopt;
      }
      (a == "--modbus-crc-every" ? o.modbusCrcEvery : o.modbusExceptionEvery) = static_cast<int>(n);
    } else if (a == "--connect-delay") {
      if (!number(0, 600000)) return std::nullopt;
      // modemOption remembers the last modem setting seen, so the check after the loop can name it
      // when --modem is absent.
      modemOptions.connectDelayMs = n;
      modemOption = a;
    } else if (a == "--modem-answer") {
      // AnswerByName yields empty for names outside its list, as with "hangup" in the tests.
      const auto answer = SimModem::AnswerByName(v);
      if (!answer) {
        *error = "--modem-answer needs connect, connect14400, busy, no-carrier or silent, not \"" +
                 v + "\"";
        return std::nullopt;
      }
      modemOptions.answer = *answer;
      modemOption = a;
    } else if (a == "--modem-number") {
      // The number is everything before the first '=' and the answer everything after it; a
      // missing '=' or an empty number (eq 0) is refused, so "222" and "=busy" both fail.
      const size_t eq = v.find('=');
      const auto answer =
          eq == std::string::npos ? std::nullopt : SimModem::AnswerByName(v.substr(eq + 1));
      if (!answer || eq == 0) {
        *error = "--modem-number needs NUMBER=connect|connect14400|busy|no-carrier|silent, not \"" +
                 v + "\"";
        return std::nullopt;
      }
      // A repeated number replaces its earlier answer.
      modemOptions.numbers[v.substr(0, eq)] = *answer;
      modemOption = a;
    } else {
      *error = "unknown option " + a;
      return std::nullopt;
    }
  }
  // Checked after the loop so --modem may come before or after its settings.
  if (!modemOption.empty() && !modem) {
    *error = modemOption + " needs --modem";
    return std::nullopt;
  }
  // o.modem stays empty without --modem; with it, settings not given keep ModemOptions' defaults.
  if (modem) o.modem = modemOptions;
  // True exactly when both are absent (true == true) or both given (false == false). tcpPort
  // starts at -1 and --tcp only accepts 0..65535, so a negative port means --tcp was absent.
  if (o.ptyLink.empty() == (o.tcpPort < 0)) {
    *error = "give exactly one of --pty LINK and --tcp PORT";
    return std::nullopt;
  }
  std::string scenarioError;
  // Make is called only for its verdict on the scenario settings; unknown names, bad serials or an
  // out-of-range clock are reported with its own message.
  if (!Scenario::Make(o.scenario, &scenarioError)) {
    *error = scenarioError;
    return std::nullopt;
  }
  return o;
}

}  // namespace vorn::sim
