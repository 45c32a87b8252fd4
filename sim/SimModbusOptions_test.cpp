/*
 * Checks that SimOptions::Parse reads the RS-485 address list and the Modbus fault flags.
 */
#include <gtest/gtest.h>

#include "sim/SimOptions.h"

namespace vorn::sim {
namespace {

TEST(SimModbusOptions, NetworkAddressesAndFaults) {
  std::string error;
  auto o = SimOptions::Parse({"--pty", "/tmp/x", "--rs485", "3,17,247", "--silent-address", "17",
                              "--modbus-crc-every", "5", "--v118"},
                             &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->rs485, (std::vector<int>{3, 17, 247}));
  EXPECT_EQ(o->silentAddresses, std::vector<int>{17});
  EXPECT_EQ(o->modbusCrcEvery, 5);
  EXPECT_TRUE(o->v118);
  // 0 and 248 are refused while 3 and 247 pass; empty items, a trailing comma and a non-number are
  // refused too, each with an error naming --rs485.
  for (const char* bad : {"0", "248", "3,,4", "3,", "x"}) {
    EXPECT_FALSE(SimOptions::Parse({"--pty", "/tmp/x", "--rs485", bad}, &error)) << bad;
    EXPECT_NE(error.find("--rs485"), std::string::npos);
  }
}

}  // namespace
}  // namespace vorn::sim
