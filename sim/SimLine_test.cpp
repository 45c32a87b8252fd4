#include "sim/SimLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/FakeClock.h"

namespace vorn::sim {
namespace {

Scenario Gas() { return Scenario::Fixed("gas", "4521", "15.03.2026 12:20:05"); }

// The host's side of a line, through the transport as the link code uses it.
struct Host {
  explicit Host(SimLine& line) : port(line.Open()) {}
  void Write(const std::string& text) {
    port->Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  }
  // Everything that arrives until the line has been quiet for quietMs.
  std::string ReadUntilQuiet(int64_t quietMs = 50) {
    std::string got;
    while (port->WaitInput(quietMs)) {
      uint8_t buf[64];
      const int n = port->Read(buf, sizeof buf);
      got.append(buf, buf + n);
    }
    return got;
  }
  bool Carrier() { return port->GetModemLines().carrier; }
  std::unique_ptr<ByteTransport> port;
};

TEST(SimLine, CarrierIsOnWithoutAModem) {
  FakeClock clock;
  SimLine line{clock, Gas()};
  Host host(line);
  EXPECT_EQ(line.Modem(), nullptr);
  EXPECT_TRUE(host.Carrier());
  host.Write("AT\r");
  EXPECT_EQ(host.ReadUntilQuiet(), "") << "the device does not speak AT";
}

TEST(SimLine, ModemCallOnTheLine) {
  FakeClock clock;
  SimLine line{clock, Gas(), {}, ModemOptions{}};
  line.ReplyDelayMs = 300;  // the device's, not the modem's
  Host host(line);
  ASSERT_NE(line.Modem(), nullptr);
  EXPECT_FALSE(host.Carrier());

  host.Write("ATD123\r");
  ASSERT_TRUE(host.port->WaitInput(10)) << "the echo is not delayed";
  EXPECT_EQ(host.ReadUntilQuiet(), "ATD123\r");
  const int64_t dialled = line.Modem()->Dials().at(0).atMs;

  // Before the connect delay: the wait runs out and nothing came.
  EXPECT_FALSE(host.port->WaitInput(500));
  EXPECT_FALSE(host.Carrier());
  // The wait ends with the CONNECT's first byte, well before its timeout.
  ASSERT_TRUE(host.port->WaitInput(10'000));
  EXPECT_GE(clock.MonotonicMs(), dialled + 2000);
  EXPECT_LE(clock.MonotonicMs(), dialled + 2002);
  EXPECT_TRUE(host.Carrier());
  EXPECT_EQ(host.ReadUntilQuiet(), "\r\nCONNECT 9600\r\n");

  // The device behind the modem answers the handshake, late as it was set.
  const int64_t asked = clock.MonotonicMs();
  host.Write("SYS");
  EXPECT_FALSE(host.port->WaitInput(299));
  const std::string handshake = host.ReadUntilQuiet(400);
  ASSERT_EQ(handshake.size(), 17u);
  EXPECT_EQ(handshake.substr(9, 7), "0004521");
  EXPECT_GE(clock.MonotonicMs(), asked + 300);
  host.Write(std::string(1, '\x05'));
  EXPECT_EQ(line.Protocol().Log().budgets, std::vector<uint8_t>{5});
  EXPECT_TRUE(line.Protocol().InSession());

  // The escape's OK comes a guard time after the last '+', with no host byte.
  host.Write("+++");
  const int64_t escaped = clock.MonotonicMs();
  ASSERT_TRUE(host.port->WaitInput(5000));
  EXPECT_LE(clock.MonotonicMs(), escaped + 1002);
  EXPECT_EQ(host.ReadUntilQuiet(), "\r\nOK\r\n");
  EXPECT_TRUE(host.Carrier());
  host.Write("ATH\r");
  EXPECT_EQ(host.ReadUntilQuiet(), "ATH\r\r\nOK\r\n");
  EXPECT_FALSE(host.Carrier());
  EXPECT_EQ(line.Protocol().Counters().handshakes, 1);
}

TEST(SimLine, UnpluggedDeviceBehindAnsweringModem) {
  FakeClock clock;
  ModemOptions o;
  o.connectDelayMs = 100;
  SimLine line{clock, Gas(), {}, o};
  line.Unplugged = true;
  Host host(line);
  host.Write("ATDP1\r");
  EXPECT_EQ(host.ReadUntilQuiet(200), "ATDP1\r\r\nCONNECT 9600\r\n");
  EXPECT_EQ(line.Modem()->Dials().at(0).mode, DialMode::Pulse);
  host.Write("SYS");
  EXPECT_EQ(host.ReadUntilQuiet(), "");
  EXPECT_EQ(line.Protocol().Counters().handshakes, 0);
  EXPECT_EQ(line.HostBytes().size(), 9u);
}

TEST(SimLine, PollsOtherThanWaitLetTheModemSpeak) {
  FakeClock clock;
  ModemOptions o;
  o.answer = ModemAnswer::Busy;
  SimLine line{clock, Gas(), {}, o};
  Host host(line);
  host.Write("ATE0\rATD1\r");
  EXPECT_EQ(host.ReadUntilQuiet(), "ATE0\r\r\nOK\r\n") << "the dial is not echoed";
  clock.Advance(3000);
  EXPECT_EQ(host.port->InputQueued(), 8) << "BUSY sent at 2000 ms has arrived";
  uint8_t buf[16];
  EXPECT_EQ(std::string(buf, buf + host.port->Read(buf, sizeof buf)), "\r\nBUSY\r\n");
  EXPECT_FALSE(host.Carrier());
}

}  // namespace
}  // namespace vorn::sim
