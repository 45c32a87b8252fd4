// A real pseudo-terminal stands in for a cable: the test holds the device
// (master) side, the port the slave path.
#include "common/serial/TermiosTransport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/serial/TComPort.h"

namespace vorn {
namespace {

// Pty opens a pseudo-terminal master and keeps the slave path that the port under test opens.
struct Pty {
  int master = -1;
  std::string slave;
  Pty() {
    // grantpt and unlockpt must come before anyone opens the slave; ptsname then gives its path.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    slave = ptsname(master);
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  // ReadMaster collects until n bytes arrive, two seconds pass with no data, or a read fails. It
  // returns what it has, so a short result shows up as a failed comparison instead of a hang.
  std::string ReadMaster(size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      char buf[64];
      const ssize_t r = read(master, buf, std::min(sizeof buf, n - out.size()));
      if (r <= 0) break;
      out.append(buf, static_cast<size_t>(r));
    }
    return out;
  }
};

TEST(TermiosTransport, PseudoTerminalCarriesBytesBothWays) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  std::string error;
  auto t = TermiosTransport::Open(pty.slave, &error);
  ASSERT_TRUE(t) << error;
  EXPECT_TRUE(t->ApplySettings(LineSettings{}));
  // No modem lines on a pseudo-terminal: accepted as set, reported on.
  EXPECT_TRUE(t->SetDtr(true));
  EXPECT_TRUE(t->SetRts(false));
  const ModemLines lines = t->GetModemLines();
  EXPECT_TRUE(lines.cts && lines.dsr && lines.carrier);
  // The result is zero whether the counters are unavailable on a pseudo-terminal or a first call
  // only records a baseline.
  EXPECT_EQ(t->TakeLineErrors(), 0);

  const uint8_t out[] = {0xFE, 0x01, 0xAD, 0x52};
  EXPECT_EQ(t->Write(out, 4), 4);
  // Drained output means the bytes reached the master, so ReadMaster can find all four.
  EXPECT_TRUE(t->WaitOutputDrained(1000));
  EXPECT_EQ(pty.ReadMaster(4), std::string("\xFE\x01\xAD\x52", 4));

  EXPECT_EQ(t->InputQueued(), 0);
  // 0x00 and 0xFF are written from the device side to check that raw mode passes them unchanged.
  ASSERT_EQ(write(pty.master, "\x00\xFF", 2), 2);
  EXPECT_TRUE(t->WaitInput(1000));
  uint8_t in[8];
  int got = 0;
  while (got < 2 && t->WaitInput(1000)) got += t->Read(in + got, 8 - got);
  ASSERT_EQ(got, 2);
  EXPECT_EQ(in[0], 0x00);
  EXPECT_EQ(in[1], 0xFF);
}

TEST(TermiosTransport, WaitInputBlocksUntilTheTimeout) {
  Pty pty;
  auto t = TermiosTransport::Open(pty.slave, nullptr);
  ASSERT_TRUE(t);
  t->ApplySettings(LineSettings{});
  const auto t0 = std::chrono::steady_clock::now();
  // No data is ever sent, so the wait runs its full 120 ms; the 110 ms bound leaves slack for
  // timer rounding.
  EXPECT_FALSE(t->WaitInput(120));
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  EXPECT_GE(ms, 110);
}

TEST(TermiosTransport, UnsupportedSpeedIsRefused) {
  Pty pty;
  auto t = TermiosTransport::Open(pty.slave, nullptr);
  ASSERT_TRUE(t);
  LineSettings s;
  s.baud = 115200 / 5;  // 23040 has no termios constant
  // An unknown speed is refused before the device is touched.
  EXPECT_FALSE(t->ApplySettings(s));
}

TEST(TermiosTransport, PortReceivesWhatTheDeviceSends) {
  Pty pty;
  auto port = TComPort::OpenName(pty.slave, SystemClock::Instance(), nullptr, nullptr);
  ASSERT_EQ(port->Status, 0);
  port->SetLines(0x300);
  EXPECT_EQ(port->Status, 0);
  EXPECT_EQ(port->GetStatus() & 0x3300, 0x3300);
  port->SendByte('S');
  EXPECT_EQ(pty.ReadMaster(1), "S");
  // The byte is written 50 ms later, so ReceiveByte has to wait for it rather than find it already
  // queued.
  std::thread device([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)!write(pty.master, "K", 1);
  });
  EXPECT_EQ(port->ReceiveByte(10), 'K');
  EXPECT_EQ(port->Status, 0);
  // Joining before Pty is destroyed keeps the thread from writing to a closed master.
  device.join();
}

}  // namespace
}  // namespace vorn
