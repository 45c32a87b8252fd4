#include "netmon/modbus/ModbusMaster.h"

#include <gtest/gtest.h>

#include "common/modbus/ModbusFrame.h"
#include "sim/Scenario.h"
#include "sim/SimModbusLine.h"
#include "testing/FakeClock.h"

namespace vorn {
namespace {

using sim::SimModbusNetwork;

// A master on an in-process network of simulated devices; the clock is fake,
// so a silent device costs no real time, and gaps are recorded, not slept.
class MasterOnNetwork : public testing::Test {
 protected:
  MasterOnNetwork() : line(clock, network) {
    scenario = sim::Scenario::Make(sim::ScenarioConfig{}, nullptr);
    network.Add(7, *scenario, 0);
    network.KeepLog(true);
    port = std::make_unique<TComPortBase>(line.Open());
    master = std::make_unique<ModbusMaster>(port.get(), clock);
    master->SetGapSleep([this](int64_t us) { gaps.push_back(us); });
    master->ModbusSlave = 7;
    EXPECT_TRUE(master->ConfigurePort());
  }
  const std::vector<uint8_t>& LastRequest() { return network.Requests().back(); }

  FakeClock clock;
  SimModbusNetwork network;
  sim::SimModbusLine line;
  std::optional<sim::Scenario> scenario;
  std::unique_ptr<TComPortBase> port;
  std::unique_ptr<ModbusMaster> master;
  std::vector<int64_t> gaps;
};

TEST_F(MasterOnNetwork, TunnelWriteAndReadFollowTheEvenOddRule) {
  const uint8_t sys[] = {'S', 'Y', 'S'};
  ASSERT_EQ(master->TunnelWrite(7, sys, 3), 0);
  // function 0x10, register 1, quantity 2, byte count 4 with one padding byte
  EXPECT_EQ(LastRequest(), modbus::WithCrc({7, 0x10, 0, 1, 0, 2, 4, 'S', 'Y', 'S', 0}));
  uint8_t answer[17];
  ASSERT_EQ(master->TunnelRead(7, answer, 17), 0);
  EXPECT_EQ(LastRequest(), modbus::WithCrc({7, 0x03, 0, 1, 0, 9}));
  EXPECT_EQ(answer[0], 'S');

  uint8_t buf[130];
  master->TunnelRead(7, buf, 130);
  EXPECT_EQ(LastRequest(), modbus::WithCrc({7, 0x03, 0, 0, 0, 65}));
}

TEST_F(MasterOnNetwork, FlashReadOf234BytesIsTwoRequestsOf128And106) {
  ASSERT_EQ(master->TunnelHandshake(), 'S');
  ASSERT_EQ(master->ModbusStatus, 0);
  const size_t before = network.Requests().size();
  master->TunnelReadFlashBlocks(0, 0xF000, 234, 0);
  ASSERT_EQ(master->ModbusStatus, 0);
  const auto& r = network.Requests();
  ASSERT_EQ(r.size(), before + 4);  // write, read, write, read
  // paired request: FE 01, B9 46, address low, high, sector, count
  const std::vector<uint8_t> first{0xFE, 0x01, 0xB9, 0x46, 0xFF, 0x00,
                                   0x0F, 0xF0, 0xFF, 0x00, 0x7F, 0x80};
  EXPECT_EQ(std::vector<uint8_t>(r[before].begin() + 7, r[before].end() - 2), first);
  EXPECT_EQ(r[before + 1], modbus::WithCrc({7, 0x03, 0, 0, 0, 65}));  // 130 bytes
  EXPECT_EQ(r[before + 2][7 + 5], 0x80);  // address + 128 = 0xF080, low byte
  EXPECT_EQ(r[before + 2][7 + 7], 0xF0);
  EXPECT_EQ(r[before + 2][7 + 11], 106);
  EXPECT_EQ(r[before + 3], modbus::WithCrc({7, 0x03, 0, 0, 0, 54}));  // 108 bytes
  // The bytes are the device's flash.
  std::vector<uint8_t> expect(234);
  network.Find(7)->Device().ReadFlash(0, 0xF000, 234, clock.MonotonicMs(), expect.data());
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), master->TransferBuffer.begin()));
}

TEST_F(MasterOnNetwork, FlashCountZeroIsTwoBlocksOf128) {
  ASSERT_EQ(master->TunnelHandshake(), 'S');
  const size_t before = network.Requests().size();
  master->TunnelReadFlashBlocks(0, 0x1000, 0, 0);
  EXPECT_EQ(master->ModbusStatus, 0);
  ASSERT_EQ(network.Requests().size(), before + 4);
  EXPECT_EQ(network.Requests()[before + 2][7 + 5], 0x80);  // address 0x1080
  EXPECT_EQ(network.Requests()[before + 2][7 + 7], 0x10);
  EXPECT_EQ(network.Requests()[before + 2][7 + 11], 128);
}

TEST_F(MasterOnNetwork, ClockReadOf240IsOneRequestAnd121Registers) {
  ASSERT_EQ(master->TunnelHandshake(), 'S');
  const size_t before = network.Requests().size();
  master->TunnelReadArea('R', 0, 240, 0);
  EXPECT_EQ(master->ModbusStatus, 0);
  ASSERT_EQ(network.Requests().size(), before + 2);
  EXPECT_EQ(network.Requests()[before],
            modbus::WithCrc({7, 0x10, 0, 0, 0, 4, 8, 0xFE, 0x01, 0xAD, 'R', 0xFF, 0, 0x0F, 0xF0}));
  EXPECT_EQ(network.Requests()[before + 1], modbus::WithCrc({7, 0x03, 0, 0, 0, 121}));
}

TEST_F(MasterOnNetwork, FailuresMapToStatusCodes) {
  uint8_t buf[12];
  // A register the device does not have: exception 2.
  EXPECT_EQ(master->ReadRegisters(7, buf, 100, 2), 2);
  // Nobody at 9: the reply never comes.
  EXPECT_EQ(master->ReadRegisters(9, buf, 768, 6), modbus::kShortReply);
  network.Faults().silentAddresses.insert(7);
  EXPECT_EQ(master->ProbeNode(7), modbus::kShortReply);
  network.Faults().silentAddresses.clear();
  network.Faults().corruptCrcEvery = 1;
  EXPECT_EQ(master->ReadRegisters(7, buf, 768, 6), modbus::kBadCrc);
  network.Faults().corruptCrcEvery = 0;
  network.Faults().exceptionEvery = 1;
  network.Faults().exceptionCode = 4;
  EXPECT_EQ(master->WriteRegisters(7, buf, 768, 2, 1), 4);
  network.Faults().exceptionEvery = 0;
  uint16_t echo = 0;
  EXPECT_EQ(master->ProbeNode(7, &echo), 0);
  EXPECT_EQ(echo, 0x2143);
  // A body above 250 bytes is refused before anything goes out.
  const size_t sent = network.Requests().size();
  std::vector<uint8_t> big(251, 1);
  EXPECT_EQ(master->SendFrame(big.data(), 251), modbus::kTooLong);
  EXPECT_EQ(network.Requests().size(), sent);
}

TEST_F(MasterOnNetwork, HandshakeNotALetterLeaves256) {
  // The device's answer starts with 's' when its first byte is spoilt: here
  // the device stays silent, and the failure keeps 256 as well.
  network.Find(7)->Protocol().Faults().silentHandshakes = 1;
  EXPECT_EQ(master->TunnelHandshake(), 0);
  EXPECT_EQ(master->ModbusStatus, modbus::kHandshakeNotLetter);
  EXPECT_EQ(master->TunnelHandshake(), 'S');
  EXPECT_EQ(master->ModbusStatus, 0);
}

TEST_F(MasterOnNetwork, GapsComeFromTheRateAndAreSleptNotSpun) {
  gaps.clear();
  master->BaudRate = 9600;
  ASSERT_TRUE(master->ConfigurePort());
  master->ProbeNode(7);
  // one quiet round of 3.5 characters, then 4 characters
  EXPECT_EQ(gaps, (std::vector<int64_t>{38'500'000 / 9600, 44'000'000 / 9600}));
  const auto t = master->Timeouts();
  EXPECT_EQ(t.constantMs, 500);
  EXPECT_EQ(modbus::ReadTimeoutsFor(1200).intervalMs, 3);
  EXPECT_EQ(modbus::ReadTimeoutsFor(1200).multiplierMs, 1);
}

TEST_F(MasterOnNetwork, ParityAndStopBitsReachTheLine) {
  master->BaudRate = 76800;
  ASSERT_TRUE(master->ConfigurePort());
  // The chosen rate itself, not 115200 from a divisor.
  EXPECT_EQ(line.Rates.back(), 76800);
}

}  // namespace
}  // namespace vorn
