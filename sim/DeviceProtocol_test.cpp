/*
 * Drives DeviceProtocol byte by byte through Wire, which pairs a SimDevice on a fixed gas scenario
 * with the protocol. Paired encodes bytes as the host sends them, complement first. Open performs
 * the handshake and budget byte, and ChecksumOk recomputes the device checksum over the payload
 * and compares it low byte first. The tests cover session budgets, clock and flash reads, clock
 * writes, garbled and stale frames, current values, each fault and the request log.
 */
#include "sim/DeviceProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "main/link/DeviceCrc.h"

namespace vorn::sim {
namespace {

// Device and protocol both start at kT0, so offsets from it are elapsed device time.
constexpr int64_t kT0 = 1'000'000;

Scenario Gas() {
  ScenarioConfig c;
  c.name = "gas";
  c.serial = "4521";
  c.clock = SimDateTime{{2026, 3, 15}, 12, 20, 5};
  c.start = SimDate{2025, 2, 15};
  return *Scenario::Make(c);
}

// E.g. {0x01, 'R'} gives FE 01 AD 52.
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

  // Every byte of one Send has the same time, so no gap timeout fires inside it.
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
    // 17 bytes: 'S', the seven-byte identification, a NUL, seven serial digits and a NUL.
    ASSERT_EQ(Send("SYS").size(), 17u);
    EXPECT_TRUE(Send(std::vector<uint8_t>{budget}).empty());
  }

  SimDevice device_;
  DeviceProtocol protocol_;
};

bool ChecksumOk(const std::vector<uint8_t>& reply, size_t count) {
  // The reply must be exactly count payload bytes plus two checksum bytes.
  if (reply.size() != count + 2) return false;
  const uint16_t crc = DeviceCrcOf(reply.data(), count);
  return reply[count] == (crc & 0xFF) && reply[count + 1] == (crc >> 8);
}

TEST(DeviceProtocol, HandshakeAnswersIdentificationAndSevenSerialDigits) {
  Wire w;
  const auto a = w.Send("SYS");
  // Serial "4521" is padded to the seven digits "0004521".
  const std::vector<uint8_t> expected = {'S', 0x82, 0xAE, 0xE0, 0xAD, '-', '2', ' ', 0x00,
                                         '0', '0',  '0',  '4',  '5',  '2', '1', 0x00};
  EXPECT_EQ(a, expected);
  EXPECT_FALSE(w.protocol_.InSession()) << "the session starts with the budget byte";
}

TEST(DeviceProtocol, RequestsNeedASessionAndEndWithTheBudget) {
  Wire w;
  const auto clockRead = Paired({0x01, 'R', 0, 10});
  // Before any handshake requestsLeft_ is 0, so the frame counts as outside the session.
  EXPECT_TRUE(w.Send(clockRead).empty()) << "no session yet";
  w.Open(2);
  // A budget of k admits k + 1 requests, as the host counts them.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(w.Send(clockRead).size(), 12u) << i;
  EXPECT_TRUE(w.Send(clockRead).empty());
  // The one request before Open and the fourth one after it.
  EXPECT_EQ(w.protocol_.Counters().outsideSession, 2);
  // A budget of 0 still admits one request.
  w.Open(0);
  EXPECT_EQ(w.Send(clockRead).size(), 12u);
}

TEST(DeviceProtocol, ClockReadGivesTheRunningBcdClockWithChecksum) {
  Wire w;
  w.Open();
  // Count 240 reads the whole RAM, 61 s after the start.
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
    // The expected bytes come straight from the device's flash image at the same time.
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
  // Written at kT0 + 5000 as :09, the clock reads :11 two seconds later.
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
  // bad[3] is the 'F' byte itself, the second of its pair, so the pair no longer matches.
  bad[3] ^= 0x10;  // the 'F' byte no longer matches its complement
  const auto good = Paired({0x01, 'F', 0, 0xF0, 0, 16});
  const int64_t quiet = DeviceProtocol::kResyncGapMs;
  // The broken pair puts the protocol in Discard.
  EXPECT_TRUE(w.Send(bad, kT0).empty());
  // Sent right behind the garbled one, a frame is taken for its remains.
  EXPECT_TRUE(w.Send(good, kT0 + 1).empty());
  // Exactly kResyncGapMs later Discard ends, since the test is >=. The unknown area is then
  // rejected once two bytes are in, which enters Discard again.
  EXPECT_TRUE(w.Send(Paired({0x01, 'X', 0, 1}), kT0 + 1 + quiet).empty()) << "unknown area";
  // The garbled pair and the unknown area; the good frame swallowed in Discard is not counted.
  EXPECT_EQ(w.protocol_.Counters().badFrames, 2);
  // The count byte 1 travels as FE 01, like the start of a frame.
  EXPECT_TRUE(ChecksumOk(w.Send(good, kT0 + 1 + 2 * quiet), 16));
}

TEST(DeviceProtocol, HandshakeInterruptsAHalfFrameAndStaleFramesExpire) {
  Wire w;
  w.Open();
  const auto frame = Paired({0x01, 'R', 0, 4});
  // FE 01 AD: one whole pair and the head of the next.
  std::vector<uint8_t> half(frame.begin(), frame.begin() + 3);
  EXPECT_TRUE(w.Send(half).empty());
  // The 'S' breaks the pending pair, yet "SYS" is matched in any state, so the handshake is
  // answered.
  EXPECT_EQ(w.Send("SYS").size(), 17u);
  w.Send(std::vector<uint8_t>{5});
  // 6 bytes: four registers plus the checksum.
  EXPECT_EQ(w.Send(frame).size(), 6u);

  EXPECT_TRUE(w.Send(half, kT0).empty());
  // The rest comes after the host gave up: it starts a new frame of its own.
  const int64_t late = kT0 + DeviceProtocol::kFrameGapMs + 1;
  // The first byte arrives after the gap, so the half frame is dropped and the whole frame is
  // served from its start.
  EXPECT_EQ(w.Send(frame, late).size(), 6u);
}

TEST(DeviceProtocol, CurrentValuesTakeTheChannelsInTurn) {
  Wire w;
  // No session is needed, and bits 4-5 of byte 4 show the channel cycling 0, 1, 2, 3 and back to
  // 0.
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
  // Swallowed handshakes return nothing and do not wait for a budget byte.
  EXPECT_TRUE(w.Send("SYS").empty());
  EXPECT_TRUE(w.Send("SYS").empty());
  w.Open();
  const auto req = Paired({0x01, 'F', 0, 0xF0, 0, 32});
  // With every second reply spoilt, the first and third are sound and the second is not.
  EXPECT_TRUE(ChecksumOk(w.Send(req), 32));
  const auto spoilt = w.Send(req);
  // A spoilt reply still has its full length.
  EXPECT_EQ(spoilt.size(), 34u);
  EXPECT_FALSE(ChecksumOk(spoilt, 32));
  EXPECT_TRUE(ChecksumOk(w.Send(req), 32));
  EXPECT_EQ(w.protocol_.Counters().silentHandshakes, 2);
  EXPECT_EQ(w.protocol_.Counters().corruptedReplies, 1);
}

TEST(DeviceProtocol, ReplyFaultsSpoilTheFirstRepliesThenWearOff) {
  const auto flashRead = Paired({0x01, 'F', 0, 0xF0, 0, 32});
  const std::vector<uint8_t> values = {'n'};
  struct Case {
    const char* what;
    ProtocolFaults faults;
    std::vector<uint8_t> request;
    size_t spoiltSize;
    size_t healthySize;
  };
  // Each fault spends its count of 2 on the first two requests, so the third is healthy.
  const Case cases[] = {
      {"silent read", {.silentReplies = 2}, flashRead, 0, 34},
      {"silent values", {.silentReplies = 2}, values, 0, 48},
      {"cut read", {.cutReplies = 2, .cutAfter = 12}, flashRead, 12, 34},
      {"cut values", {.cutReplies = 2, .cutAfter = 30}, values, 30, 48},
      {"spoilt checksum", {.corruptCrcFirst = 2}, flashRead, 34, 34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Wire w(c.faults);
    w.Open();
    std::vector<uint8_t> healthy(c.healthySize);
    // The healthy reply is the device's flash at sector 0, 0xF000, followed by its checksum low
    // byte first.
    if (c.request == flashRead) {
      w.device_.Flash(kT0).Read(0, 0xF000, 32, healthy.data());
      const uint16_t crc = DeviceCrcOf(healthy.data(), 32);
      healthy[32] = static_cast<uint8_t>(crc & 0xFF);
      healthy[33] = static_cast<uint8_t>(crc >> 8);
    }
    for (int i = 0; i < 2; ++i) {
      const auto r = w.Send(c.request);
      ASSERT_EQ(r.size(), c.spoiltSize);
      if (c.request == flashRead && c.spoiltSize > 0) {
        // What does come is the true reply up to the fault.
        const size_t same = std::min<size_t>(r.size(), 32);
        EXPECT_TRUE(std::equal(r.begin(), r.begin() + static_cast<long>(same), healthy.begin()));
        if (r.size() == 34) {
          EXPECT_FALSE(ChecksumOk(r, 32));
        }
      }
    }
    const auto r = w.Send(c.request);
    ASSERT_EQ(r.size(), c.healthySize);
    if (c.request == flashRead) {
      EXPECT_EQ(r, healthy);
    }
    const ProtocolCounters& n = w.protocol_.Counters();
    // Each spoilt request is counted once under its own fault.
    EXPECT_EQ(n.silentReplies + n.cutReplies + n.corruptedReplies, 2);
    EXPECT_EQ(n.flashReads + n.currentValues, 3) << "a spoilt request still counts as served";
  }
}

TEST(DeviceProtocol, ZeroFlashAndAWrongMarkLastWhileSet) {
  ProtocolFaults f;
  f.zeroFlash = true;
  f.valuesMark = 0x00;
  Wire w(f);
  w.Open();
  for (int i = 0; i < 2; ++i) {
    // Zeros carry the checksum 0, so the reply is a well-formed one.
    EXPECT_EQ(w.Send(Paired({0x01, 'F', 0, 0xF0, 0, 32})), std::vector<uint8_t>(34, 0));
    const auto r = w.Send("n");
    ASSERT_EQ(r.size(), 48u);
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ((r[4] >> 4) & 3, i) << "the rest of the record is the device's own";
  }
  // The clock is left alone.
  EXPECT_TRUE(ChecksumOk(w.Send(Paired({0x01, 'R', 0, 10})), 10));
}

TEST(DeviceProtocol, WriteFaultsChangeOnlyTheAnswer) {
  const auto write = Paired({0x02, 'R', 0, 10, 0x09, 0, 0x05, 0, 0x14, 0, 0, 0x07, 0x03, 0x09});
  struct Case {
    int writeReply;
    bool silent;
    std::vector<uint8_t> answer;
  };
  // The default answer 'K', a forced 'X', and silence.
  const Case cases[] = {{-1, false, {'K'}}, {'X', false, {'X'}}, {-1, true, {}}};
  for (const Case& c : cases) {
    ProtocolFaults f;
    f.writeReply = c.writeReply;
    f.silentWrites = c.silent;
    Wire w(f);
    w.Open();
    EXPECT_EQ(w.Send(write), c.answer) << c.writeReply << " " << c.silent;
    // The clock was set all the same: 07.03.2009.
    const auto r = w.Send(Paired({0x01, 'R', 0, 10}));
    ASSERT_TRUE(ChecksumOk(r, 10));
    // Registers 9 and 8 hold year 09 and month 03.
    EXPECT_EQ(r[9], 0x09);
    EXPECT_EQ(r[8], 0x03);
    EXPECT_EQ(w.protocol_.Counters().clockWrites, 1);
  }
}

TEST(DeviceProtocol, LogKeepsBudgetsAndFramesOnlyWhenAsked) {
  const auto read = Paired({0x01, 'R', 0, 10});
  Wire quiet;
  quiet.Open(7);
  quiet.Send(read);
  // With the log off, nothing is kept, not even the budget byte.
  EXPECT_TRUE(quiet.protocol_.Log().budgets.empty());
  EXPECT_TRUE(quiet.protocol_.Log().frames.empty());

  Wire w;
  w.protocol_.KeepLog(true);
  // A frame outside a session is logged too: the host did send it.
  w.Send(read);
  w.Open(7);
  w.Send(Paired({0x01, 'F', 0x34, 0x12, 1, 16}));
  // The second Open adds budget 249; a handshake itself is never logged as a frame.
  w.Open(249);
  const std::vector<std::vector<uint8_t>> frames = {{0x01, 'R', 0, 10},
                                                    {0x01, 'F', 0x34, 0x12, 1, 16}};
  // Both frames are kept decoded, without the complement bytes.
  EXPECT_EQ(w.protocol_.Log().frames, frames);
  EXPECT_EQ(w.protocol_.Log().budgets, (std::vector<uint8_t>{7, 249}));
}

}  // namespace
}  // namespace vorn::sim
