#include "common/serial/TcpTransport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "common/serial/PortNames.h"

namespace vorn {
namespace {

// A one-connection serial device server on localhost.
struct Server {
  int listenFd = -1;
  int conn = -1;
  int port = 0;
  Server() {
    listenFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // With sin_port left zero, the kernel picks a free port, and getsockname reads it back.
    bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listenFd, 1);
    socklen_t len = sizeof a;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~Server() {
    if (conn >= 0) close(conn);
    close(listenFd);
  }
  void Accept() { conn = accept(listenFd, nullptr, nullptr); }
};

TEST(TcpTransport, DeviceServerCarriesBytes) {
  Server server;
  std::string error;
  auto t = OpenPortTransport("tcp://127.0.0.1:" + std::to_string(server.port), &error);
  ASSERT_TRUE(t) << error;
  // The connection completes in the listen backlog, so accepting after connecting works on one
  // thread.
  server.Accept();
  ASSERT_GE(server.conn, 0);
  EXPECT_TRUE(t->ApplySettings(LineSettings{}));
  EXPECT_TRUE(t->SetDtr(true));
  const ModemLines lines = t->GetModemLines();
  // GetModemLines returns a default ModemLines, which the test expects to show CTS, DSR and
  // carrier on.
  EXPECT_TRUE(lines.cts && lines.dsr && lines.carrier);

  const uint8_t sys[] = {'S', 'Y', 'S'};
  EXPECT_EQ(t->Write(sys, 3), 3);
  char got[3] = {};
  ASSERT_EQ(recv(server.conn, got, 3, MSG_WAITALL), 3);
  EXPECT_EQ(std::string(got, 3), "SYS");

  ASSERT_EQ(send(server.conn, "S1", 2, 0), 2);
  ASSERT_TRUE(t->WaitInput(1000));
  uint8_t in[4];
  int n = 0;
  while (n < 2 && t->WaitInput(1000)) n += t->Read(in + n, 4 - n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(in[0], 'S');
}

TEST(TcpTransport, ClosedServerEndsWaitsWithoutData) {
  Server server;
  auto t = TcpTransport::Connect("127.0.0.1:" + std::to_string(server.port), nullptr);
  ASSERT_TRUE(t);
  server.Accept();
  close(server.conn);
  server.conn = -1;
  const auto t0 = std::chrono::steady_clock::now();
  // The first wait sees end-of-stream and marks the transport closed; the second goes through the
  // closed branch.
  EXPECT_FALSE(t->WaitInput(150));
  EXPECT_FALSE(t->WaitInput(150));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  // The second wait still lasts its time instead of returning at once.
  EXPECT_GE(ms, 290);
  EXPECT_LT(t->InputQueued(), 1);
  uint8_t b = 1;
  // After the close, Write fails at once instead of sending.
  EXPECT_EQ(t->Write(&b, 1), -1);
}

}  // namespace
}  // namespace vorn
