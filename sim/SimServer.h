#pragma once
// The line the simulated device sits on: a pseudo-terminal or a TCP port,
// served by one thread blocked in ppoll(). With a baud rate set, bytes take
// the time a real line needs (10 bits each) in both directions: a request is
// answered only once its last byte would have arrived, and the reply leaves
// byte by byte at line rate. With a modem in front of the device, the
// modem's delayed output (a CONNECT, the OK after an escape) leaves on time:
// the poll's timeout is the next moment the modem has something to say.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/DeviceProtocol.h"
#include "sim/SimDevice.h"
#include "sim/SimModem.h"

namespace vorn::sim {

struct LineOptions {
  int baud = 0;          // 0: no pacing
  int dropEvery = 0;     // lose every K-th reply byte
  int slowMs = 0;        // extra delay before each reply
  bool verbose = false;  // trace requests on stderr
};

struct LineCounters {
  long bytesIn = 0;
  long bytesOut = 0;
  long bytesDropped = 0;
};

class SimServer {
 public:
  SimServer(SimDevice& device, const ProtocolFaults& faults, const LineOptions& line,
            std::optional<ModemOptions> modem = {});
  ~SimServer();
  SimServer(const SimServer&) = delete;
  SimServer& operator=(const SimServer&) = delete;

  // A new pseudo-terminal in raw mode; `link` (when not empty) becomes a
  // symbolic link to its slave, replacing an old symbolic link there.
  bool OpenPty(const std::string& link, std::string* slavePath, std::string* error);
  // Listens on 127.0.0.1:port (0 picks a free port), one client at a time.
  bool ListenTcp(int port, int* boundPort, std::string* error);
  // SIGINT and SIGTERM end Run() instead of the process.
  bool HandleSignals(std::string* error);

  // Serves until Stop() or a handled signal; returns 0, or 1 on a failure of
  // the line itself (message on stderr).
  int Run();
  // Safe from any thread.
  void Stop();

  const DeviceProtocol& Protocol() const { return protocol_; }
  // Something else answers the line's bytes instead of the device (an RS-485
  // network of devices); set before Run().
  using Responder = std::function<void(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply)>;
  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  // The modem in front of the device, or null without one.
  const SimModem* Modem() const { return modem_ ? &*modem_ : nullptr; }
  // The monotonic clock the device's time runs on.
  static int64_t MonotonicMs();
  const LineCounters& Counters() const { return counters_; }

 private:
  static int64_t NowNs();
  static int64_t MonoMs(int64_t ns) { return ns / 1000000; }
  void ReadInput(int64_t now);
  // Hands one byte to the device (or the modem) at its arrival time and
  // schedules the answer, if any, on the line.
  void Receive(uint8_t byte, int64_t at);
  void FeedDevice(uint8_t byte, int64_t monoMs, std::vector<uint8_t>& reply);
  // Puts bytes on the line from `at` on; the line faults touch only the
  // device's bytes.
  void Send(const std::vector<uint8_t>& bytes, int64_t at, bool fromDevice);
  void Schedule(const std::vector<SimModem::Timed>& out, int64_t notBefore);
  bool WriteDue(int64_t now);
  void Disconnected();
  void Trace(const std::string& text);

  SimDevice& device_;
  Responder responder_;
  DeviceProtocol protocol_;
  std::optional<SimModem> modem_;
  LineOptions line_;
  LineCounters counters_;
  int64_t byteNs_ = 0;

  int stopFd_ = -1;
  int signalFd_ = -1;
  int ptyFd_ = -1;
  bool ptyHungUp_ = true;  // no slave open yet
  std::string link_;
  std::string slave_;
  int listenFd_ = -1;
  int connFd_ = -1;

  std::deque<std::pair<int64_t, uint8_t>> out_;  // departure time, byte
  int64_t lastArrival_ = 0;
  int64_t lastDeparture_ = 0;
  long replyBytes_ = 0;
};

}  // namespace vorn::sim
