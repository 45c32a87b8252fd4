// vorn2sim: a Ворн-2 flow computer on a pseudo-terminal or a TCP port.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/SimDevice.h"
#include "sim/SimModbusNetwork.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

using namespace vorn::sim;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // --version is honoured only as the sole argument; anywhere else it goes to the option parser.
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("vorn2sim %s\n", VORN_VERSION);
    return 0;
  }
  std::string error;
  auto options = SimOptions::Parse(args, &error);
  if (!options) {
    std::fprintf(stderr, "vorn2sim: %s\n\n%s", error.c_str(), SimOptions::Usage().c_str());
    // Exit status 2 marks a bad command line or scenario, and 1 a failure to set up the line.
    return 2;
  }
  if (options->help) {
    std::fputs(SimOptions::Usage().c_str(), stdout);
    return 0;
  }
  auto scenario = Scenario::Make(options->scenario, &error);
  // The single device is built even with an RS-485 network; the server needs it, though the
  // responder then answers the line instead.
  SimDevice device(*scenario, SimServer::MonotonicMs());
  device.SetMotion(options->motion);
  SimServer server(device, options->faults, options->line, options->modem);
  // An RS-485 network: every address its own device, the line answered by
  // the network instead of the single device.
  SimModbusNetwork network;
  std::vector<Scenario> scenarios;
  // Reserving the full count first means push_back never reallocates, so the element
  // scenarios.back() names keeps its address for the rest of the loop.
  scenarios.reserve(options->rs485.size());
  for (int address : options->rs485) {
    ScenarioConfig config = options->scenario;
    // Without a serial in the options, each device gets 20000 plus its address; for example,
    // address 7 becomes serial 20007.
    if (config.serial.empty()) config.serial = std::to_string(20000 + address);
    auto s = Scenario::Make(config, &error);
    if (!s) {
      std::fprintf(stderr, "vorn2sim: %s\n", error.c_str());
      return 2;
    }
    scenarios.push_back(*s);
    ModbusDeviceOptions deviceOptions;
    deviceOptions.v118 = options->v118;
    deviceOptions.protocolFaults = options->faults;
    network.Add(static_cast<uint8_t>(address), scenarios.back(), SimServer::MonotonicMs(),
                deviceOptions);
  }
  // The network's faults are set on the network itself, after every device has been added.
  network.Faults().silentAddresses.insert(options->silentAddresses.begin(),
                                          options->silentAddresses.end());
  network.Faults().corruptCrcEvery = options->modbusCrcEvery;
  network.Faults().exceptionEvery = options->modbusExceptionEvery;
  if (!options->rs485.empty()) {
    const bool verbose = options->line.verbose;
    server.SetResponder(
        [&network, verbose](uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply) {
          // Frames and bad frames are summed before and after the byte, so a trace line is printed
          // only when this byte completed a frame, good or bad.
          const long before = network.Counters().frames + network.Counters().badFrames;
          network.Feed(byte, monoMs, reply);
          if (verbose && network.Counters().frames + network.Counters().badFrames != before)
            std::fprintf(stderr, "vorn2sim: %s\n", network.LastEvent().c_str());
        });
  }
  // Signals are taken over before the line opens, so an interrupt while serving ends Run and still
  // reaches the summary below.
  if (!server.HandleSignals(&error)) {
    std::fprintf(stderr, "vorn2sim: %s\n", error.c_str());
    return 1;
  }
  std::string where;
  // A pseudo-terminal link takes precedence. Without one the simulator listens on TCP, where port
  // 0 lets the system pick and the chosen port is printed.
  if (!options->ptyLink.empty()) {
    std::string slave;
    if (!server.OpenPty(options->ptyLink, &slave, &error)) {
      std::fprintf(stderr, "vorn2sim: %s\n", error.c_str());
      return 1;
    }
    where = "pseudo-terminal " + slave + " (link " + options->ptyLink + ")";
  } else {
    int port = 0;
    if (!server.ListenTcp(options->tcpPort, &port, &error)) {
      std::fprintf(stderr, "vorn2sim: %s\n", error.c_str());
      return 1;
    }
    where = "tcp://127.0.0.1:" + std::to_string(port);
  }
  const LineOptions& line = options->line;
  std::string pacing = line.baud > 0 ? std::to_string(line.baud) + " baud" : "no line pacing";
  std::string modem = "no modem";
  if (!options->rs485.empty()) {
    modem = "RS-485 Modbus network of " + std::to_string(options->rs485.size()) + " devices";
  }
  // A modem description replaces the RS-485 one when both are configured.
  if (options->modem) {
    modem = std::string("modem answering ") + SimModem::AnswerName(options->modem->answer) +
            " after " + std::to_string(options->modem->connectDelayMs) + " ms";
  }
  std::printf(
      "vorn2sim: Ворн-2 listening on %s; scenario %s (%s), serial %s, contract hour %d, "
      "start of operation %s, clock %s, %s, %s\n",
      where.c_str(), scenario->Name().c_str(), scenario->Description().c_str(),
      scenario->Serial().c_str(), scenario->ContractHour(), FormatDate(scenario->Start()).c_str(),
      FormatDateTime(scenario->ClockStart()).c_str(), pacing.c_str(), modem.c_str());
  // The fault line appears only when at least one line or protocol fault is on.
  if (line.dropEvery || options->faults.corruptCrcEvery || options->faults.silentHandshakes ||
      line.slowMs) {
    std::printf(
        "vorn2sim: faults: drop every %d, corrupt checksum every %d, silent handshakes %d, "
        "slow %d ms (0 = off)\n",
        line.dropEvery, options->faults.corruptCrcEvery, options->faults.silentHandshakes,
        line.slowMs);
  }
  // Flushed so the banner, including any chosen port, reaches a pipe before Run blocks.
  std::fflush(stdout);
  const int rc = server.Run();
  if (!options->rs485.empty()) {
    // The network's devices have protocols of their own: the line's device
    // saw nothing, so its counters would all read 0.
    const ModbusNetworkCounters& n = network.Counters();
    std::fprintf(stderr,
                 "vorn2sim: stopped; %ld Modbus frames (%ld bad, %ld unaddressed), %ld replies, "
                 "%ld left silent, %ld checksums spoilt, %ld exceptions, %ld bytes in, "
                 "%ld bytes out\n",
                 n.frames, n.badFrames, n.unaddressed, n.replies, n.silent, n.spoilt, n.exceptions,
                 server.Counters().bytesIn, server.Counters().bytesOut);
    return rc;
  }
  // Without a network, the summary comes from the device's protocol counters and the line's own
  // byte counts.
  const ProtocolCounters& c = server.Protocol().Counters();
  const LineCounters& lc = server.Counters();
  std::fprintf(stderr,
               "vorn2sim: stopped; %d handshakes (%d ignored), %d clock reads, %d flash reads, "
               "%d clock writes, %d current-value answers, %d checksums spoilt, %ld bytes dropped, "
               "%ld bytes in, %ld bytes out\n",
               c.handshakes, c.silentHandshakes, c.clockReads, c.flashReads, c.clockWrites,
               c.currentValues, c.corruptedReplies, lc.bytesDropped, lc.bytesIn, lc.bytesOut);
  return rc;
}
