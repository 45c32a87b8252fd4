#include "sim/DeviceProtocol.h"

#include <gtest/gtest.h>

#include <vector>

#include "main/link/DeviceCrc.h"

namespace vorn::sim {
namespace {

constexpr int64_t kT0 = 1'000'000;

Scenario Gas() {
  ScenarioConfig c;
  c.name = "gas";
  c.serial = "4521";
  c.clock = SimDateTime{{2026, 3, 15}, 12, 20, 5};
  c.start = SimDate{2025, 2, 15};
  return *Scenario::Make(c);
}

std::vector<uint8_t> Paired(std::initializer_list<int> bytes) {
  std::vector<uint8_t> v;
  for (int b : bytes) {
    v.push_back(static_cast<uint8_t>(b ^ 0xFF));
    v.push_back(static_cast<uint8_t>(b));
  }
  return v;
}

class Wire {
 public:
  explicit Wire(ProtocolFaults faults = {}) : device_(Gas(), kT0), protocol_(device_, faults) {}

  std::vector<uint8_t> Send(const std::vector<uint8_t>& bytes, int64_t at = kT0) {
    std::vector<uint8_t> reply;
    for (uint8_t b : bytes) protocol_.Feed(b, at, reply);
    return reply;
  }
  std::vector<uint8_t> Send(const char* raw, int64_t at = kT0) {
    std::string s(raw);
    return Send(std::vector<uint8_t>(s.begin(), s.end()), at);
  }
  // Handshake plus budget byte.
  void Open(uint8_t budget = 249) {
    ASSERT_EQ(Send("SYS").size(), 17u);
    EXPECT_TRUE(Send(std::vector<uint8_t>{budget}).empty());
  }

  SimDevice device_;
  DeviceProtocol protocol_;
};

bool ChecksumOk(const std::vector<uint8_t>& reply, size_t count) {
  if (reply.size() != count + 2) return false;
  const uint16_t crc = DeviceCrcOf(reply.data(), count);
  return reply[count] == (crc & 0xFF) && reply[count + 1] == (crc >> 8);
}

TEST(DeviceProtocol, HandshakeAnswersIdentificationAndSevenSerialDigits) {
  Wire w;
  const auto a = w.Send("SYS");
  const std::vector<uint8_t> expected = {'S', 0x82, 0xAE, 0xE0, 0xAD, '-', '2', ' ', 0x00,
                                         '0', '0',  '0',  '4',  '5',  '2', '1', 0x00};
  EXPECT_EQ(a, expected);
  EXPECT_FALSE(w.protocol_.InSession()) << "the session starts with the budget byte";
}

TEST(DeviceProtocol, RequestsNeedASessionAndEndWithTheBudget) {
  Wire w;
  const auto clockRead = Paired({0x01, 'R', 0, 10});
  EXPECT_TRUE(w.Send(clockRead).empty()) << "no session yet";
  w.Open(2);
  // A budget of k admits k + 1 requests, as the host counts them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Send(clockRead).size(), 12u) << i;
  EXPECT_TRUE(w.Send(clockRead).empty());
  EXPECT_EQ(w.protocol_.Counters().outsideSession, 2);
  w.Open(0);
  EXPECT_EQ(w.Send(clockRead).size(), 12u);
}

TEST(DeviceProtocol, ClockReadGivesTheRunningBcdClockWithChecksum) {
  Wire w;
  w.Open();
  const auto r = w.Send(Paired({0x01, 'R', 0, 240}), kT0 + 61'000);
  ASSERT_TRUE(ChecksumOk(r, 240));
  // 12:20:05 plus 61 s.
  EXPECT_EQ(r[0], 0x06);
  EXPECT_EQ(r[2], 0x21);
  EXPECT_EQ(r[4], 0x12);
  EXPECT_EQ(r[7], 0x15);
  EXPECT_EQ(r[8], 0x03);
  EXPECT_EQ(r[9], 0x26);
  for (int reg : {1, 3, 5, 6}) EXPECT_EQ(r[reg], 0) << reg;
}

TEST(DeviceProtocol, FlashReadsServeSectorAddressAndCount) {
  struct Case {
    int sectorByte, address, countByte, sector, count;
  };
  const Case cases[] = {
      {0, 0xF000, 0, 0, 256},    // settings image, count 0 means 256
      {9, 0x0000, 234, 1, 234},  // sector taken AND 7
      {5, 0x00E0, 224, 5, 224},
      {7, 0x0068, 26, 7, 26},
  };
  Wire w;
  w.Open();
  for (const Case& c : cases) {
    const auto r =
        w.Send(Paired({0x01, 'F', c.address & 0xFF, c.address >> 8, c.sectorByte, c.countByte}));
    ASSERT_TRUE(ChecksumOk(r, static_cast<size_t>(c.count))) << c.address;
    std::vector<uint8_t> expected(static_cast<size_t>(c.count));
    w.device_.Flash(kT0).Read(c.sector, c.address, c.count, expected.data());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), r.begin())) << c.address;
  }
  EXPECT_EQ(w.protocol_.Counters().flashReads, 4);
}

TEST(DeviceProtocol, ClockWriteIsAcknowledgedAndTheClockRunsFromIt) {
  Wire w;
  w.Open();
  // 07.03.2009 14:05:09 as the host writes it.
  const auto ack = w.Send(
      Paired({0x02, 'R', 0, 10, 0x09, 0, 0x05, 0, 0x14, 0, 0, 0x07, 0x03, 0x09}), kT0 + 5000);
  EXPECT_EQ(ack, std::vector<uint8_t>{'K'});
  const auto r = w.Send(Paired({0x01, 'R', 0, 10}), kT0 + 7000);
  ASSERT_TRUE(ChecksumOk(r, 10));
  EXPECT_EQ(r[0], 0x11);
  EXPECT_EQ(r[2], 0x05);
  EXPECT_EQ(r[4], 0x14);
  EXPECT_EQ(r[9], 0x09);

  // Not a time: refused, the clock keeps running.
  EXPECT_EQ(w.Send(Paired({0x02, 'R', 7, 1, 0x45})), std::vector<uint8_t>{'N'});
  // Other areas are not writable.
  EXPECT_EQ(w.Send(Paired({0x02, 'F', 0, 1, 0x00})), std::vector<uint8_t>{'N'});
}

TEST(DeviceProtocol, GarbledFramesAreDroppedAndTheNextOneIsServed) {
  Wire w;
  w.Open();
  std::vector<uint8_t> bad = Paired({0x01, 'F', 0, 0xF0, 0, 16});
  bad[3] ^= 0x10;  // the 'F' byte no longer matches its complement
  const auto good = Paired({0x01, 'F', 0, 0xF0, 0, 16});
  const int64_t quiet = DeviceProtocol::kResyncGapMs;
  EXPECT_TRUE(w.Send(bad, kT0).empty());
  // Sent right behind the garbled one, a frame is taken for its remains.
  EXPECT_TRUE(w.Send(good, kT0 + 1).empty());
  EXPECT_TRUE(w.Send(Paired({0x01, 'X', 0, 1}), kT0 + 1 + quiet).empty()) << "unknown area";
  EXPECT_EQ(w.protocol_.Counters().badFrames, 2);
  // The count byte 1 travels as FE 01, like the start of a frame.
  EXPECT_TRUE(ChecksumOk(w.Send(good, kT0 + 1 + 2 * quiet), 16));
}

TEST(DeviceProtocol, HandshakeInterruptsAHalfFrameAndStaleFramesExpire) {
  Wire w;
  w.Open();
  const auto frame = Paired({0x01, 'R', 0, 4});
  std::vector<uint8_t> half(frame.begin(), frame.begin() + 3);
  EXPECT_TRUE(w.Send(half).empty());
  EXPECT_EQ(w.Send("SYS").size(), 17u);
  w.Send(std::vector<uint8_t>{5});
  EXPECT_EQ(w.Send(frame).size(), 6u);

  EXPECT_TRUE(w.Send(half, kT0).empty());
  // The rest comes after the host gave up: it starts a new frame of its own.
  const int64_t late = kT0 + DeviceProtocol::kFrameGapMs + 1;
  EXPECT_EQ(w.Send(frame, late).size(), 6u);
}

TEST(DeviceProtocol, CurrentValuesTakeTheChannelsInTurn) {
  Wire w;
  for (int expected : {0, 1, 2, 3, 0}) {
    const auto r = w.Send("n");
    ASSERT_EQ(r.size(), 48u);
    EXPECT_EQ(r[0], 0xC9);
    EXPECT_EQ((r[4] >> 4) & 3, expected);
  }
}

TEST(DeviceProtocol, FaultsSpoilChecksumsAndSwallowHandshakes) {
  ProtocolFaults f;
  f.corruptCrcEvery = 2;
  f.silentHandshakes = 2;
  Wire w(f);
  EXPECT_TRUE(w.Send("SYS").empty());
  EXPECT_TRUE(w.Send("SYS").empty());
  w.Open();
  const auto req = Paired({0x01, 'F', 0, 0xF0, 0, 32});
  EXPECT_TRUE(ChecksumOk(w.Send(req), 32));
  const auto spoilt = w.Send(req);
  EXPECT_EQ(spoilt.size(), 34u);
  EXPECT_FALSE(ChecksumOk(spoilt, 32));
  EXPECT_TRUE(ChecksumOk(w.Send(req), 32));
  EXPECT_EQ(w.protocol_.Counters().silentHandshakes, 2);
  EXPECT_EQ(w.protocol_.Counters().corruptedReplies, 1);
}

}  // namespace
}  // namespace vorn::sim
