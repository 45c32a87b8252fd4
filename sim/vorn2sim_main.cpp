// vorn2sim: a Ворн-2 flow computer on a pseudo-terminal or a TCP port.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/SimDevice.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

using namespace vorn::sim;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("vorn2sim %s\n", VORN_VERSION);
    return 0;
  }
  std::string error;
  auto options = SimOptions::Parse(args, &error);
  if (!options) {
    std::fprintf(stderr, "vorn2sim: %s\n\n%s", error.c_str(), SimOptions::Usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(SimOptions::Usage().c_str(), stdout);
    return 0;
  }
  auto scenario = Scenario::Make(options->scenario, &error);
  SimDevice device(*scenario, SimServer::MonotonicMs());
  device.SetMotion(options->motion);
  SimServer server(device, options->faults, options->line, options->modem);
  if (!server.HandleSignals(&error)) {
    std::fprintf(stderr, "vorn2sim: %s\n", error.c_str());
    return 1;
  }
  std::string where;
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
  if (line.dropEvery || options->faults.corruptCrcEvery || options->faults.silentHandshakes ||
      line.slowMs) {
    std::printf(
        "vorn2sim: faults: drop every %d, corrupt checksum every %d, silent handshakes %d, "
        "slow %d ms (0 = off)\n",
        line.dropEvery, options->faults.corruptCrcEvery, options->faults.silentHandshakes,
        line.slowMs);
  }
  std::fflush(stdout);
  const int rc = server.Run();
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
