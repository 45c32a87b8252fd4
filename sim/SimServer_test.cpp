/*
 * Drives a SimServer on its own thread through real sockets and a real pseudo-terminal. A Running
 * holder builds the device and the server. Each test opens the line with ListenTcp or OpenPty
 * before Start, then talks to it as a host would, with blocking writes and the polling ReadN. Rc
 * stops the server and joins the thread, so the return code and counters are read only after Run
 * has returned.
 */
#include "sim/SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn::sim {
namespace {

Scenario Gas() {
  ScenarioConfig c;
  c.clock = SimDateTime{{2026, 3, 15}, 12, 20, 0};
  c.serial = "31";
  return *Scenario::Make(c);
}

// Reads n bytes, waiting at most 5 s in all.
std::vector<uint8_t> ReadN(int fd, size_t n) {
  std::vector<uint8_t> out;
  // At most 50 polls of 100 ms, about 5 s in all. Each read asks only for the bytes still missing,
  // so nothing beyond n is taken, and end of file or an error ends the loop early with what came
  // so far.
  for (int rounds = 0; out.size() < n && rounds < 50; ++rounds) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t buf[256];
    const ssize_t r = read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (r <= 0) break;
    out.insert(out.end(), buf, buf + r);
  }
  return out;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The server runs on its own thread until stopped.
class Running {
 public:
  explicit Running(const LineOptions& line = {}, std::optional<ModemOptions> modem = {})
      : device_(Gas(), SimServer::MonotonicMs()), server_(device_, {}, line, modem) {}
  // Stops and joins on every way out, including an ASSERT leaving the test early, so the thread
  // does not outlive the server it runs.
  ~Running() {
    server_.Stop();
    if (thread_.joinable()) thread_.join();
  }
  void Start() {
    thread_ = std::thread([this] { rc_ = server_.Run(); });
  }
  SimServer& Server() { return server_; }
  int Rc() {
    server_.Stop();
    // rc_ is written by the server thread; reading it only after join keeps the two from racing.
    thread_.join();
    return rc_;
  }

 private:
  SimDevice device_;
  SimServer server_;
  std::thread thread_;
  int rc_ = -1;
};

TEST(SimServer, TcpServesOneClientAfterAnother) {
  Running r;
  std::string error;
  int port = 0;
  ASSERT_TRUE(r.Server().ListenTcp(0, &port, &error)) << error;
  ASSERT_GT(port, 0);
  r.Start();
  for (int client = 0; client < 2; ++client) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "SYS", 3), 3);
    const auto answer = ReadN(fd, 17);
    ASSERT_EQ(answer.size(), 17u) << "client " << client;
    // Bytes 9 to 15 of the 17-byte answer carry the scenario's serial 31, zero-padded to seven
    // digits.
    EXPECT_EQ(std::string(answer.begin() + 9, answer.begin() + 16), "0000031");
    close(fd);
  }
  EXPECT_EQ(r.Rc(), 0);
  EXPECT_EQ(r.Server().Protocol().Counters().handshakes, 2);
}

std::string ReadText(int fd, size_t n) {
  const auto bytes = ReadN(fd, n);
  return std::string(bytes.begin(), bytes.end());
}

// The modem's CONNECT comes after its delay with no host byte to wake the
// server; a client that goes away hangs the modem up for the next one.
TEST(SimServer, ModemInFrontOfTheDeviceOverTcp) {
  LineOptions line;
  line.baud = 19200;
  ModemOptions modem;
  modem.connectDelayMs = 150;
  Running r(line, modem);
  std::string error;
  int port = 0;
  ASSERT_TRUE(r.Server().ListenTcp(0, &port, &error)) << error;
  r.Start();
  int fd = Connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "AT\r", 3), 3);
  EXPECT_EQ(ReadText(fd, 9), "AT\r\r\nOK\r\n");
  ASSERT_EQ(write(fd, "ATDT42\r", 7), 7);
  // Seven echoed bytes, then the 16 of the CONNECT line, which the modem sends after its 150 ms
  // delay while the client stays silent.
  EXPECT_EQ(ReadText(fd, 7 + 16), "ATDT42\r\r\nCONNECT 9600\r\n");
  ASSERT_EQ(write(fd, "SYS", 3), 3);
  const auto answer = ReadN(fd, 17);
  ASSERT_EQ(answer.size(), 17u);
  EXPECT_EQ(std::string(answer.begin() + 9, answer.begin() + 16), "0000031");
  close(fd);

  // The first client's disconnect hung the modem up, so the new client finds it in command mode
  // and ATH gets a plain OK.
  fd = Connect(port);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "ATH\r", 4), 4);
  EXPECT_EQ(ReadText(fd, 10), "ATH\r\r\nOK\r\n") << "command mode again";
  close(fd);
  EXPECT_EQ(r.Rc(), 0);
  // Only the first client reached the device; the second talked to the modem alone.
  EXPECT_EQ(r.Server().Protocol().Counters().handshakes, 1);
  ASSERT_NE(r.Server().Modem(), nullptr);
  EXPECT_EQ(r.Server().Modem()->Dials().at(0).number, "42");
}

// A host closes the line and opens it again (as the handshake retry does):
// the device is still there, under the same link.
TEST(SimServer, PseudoTerminalSurvivesTheHostClosingIt) {
  LineOptions line;
  line.baud = 19200;
  line.dropEvery = 17;  // the closing byte of each answer is lost
  Running r(line);
  char dir[] = "/tmp/vorn-sim-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string link = std::string(dir) + "/line";
  std::string error, slave;
  ASSERT_TRUE(r.Server().OpenPty(link, &slave, &error)) << error;
  char target[128] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(slave, target);
  r.Start();
  std::vector<uint8_t> answers[2];
  for (auto& answer : answers) {
    // Each pass opens and closes the link anew, so the second answer shows the server serving a
    // reopened slave.
    const int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "SYS", 3), 3);
    answer = ReadN(fd, 16);
    close(fd);
  }
  for (const auto& answer : answers) {
    ASSERT_EQ(answer.size(), 16u);
    EXPECT_EQ(answer[0], 'S');
    EXPECT_EQ(std::string(answer.begin() + 9, answer.end()), "0000031");
  }
  EXPECT_EQ(r.Rc(), 0);
  EXPECT_EQ(r.Server().Counters().bytesDropped, 2);
  // bytesOut counts only the bytes put on the line: two answers of 16 each, with the two dropped
  // bytes counted separately.
  EXPECT_EQ(r.Server().Counters().bytesOut, 32);
  unlink(link.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace vorn::sim
