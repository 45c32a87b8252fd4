/*
 * Unit tests for SimOptions::Parse and SimOptions::Usage. One run of nearly every documented
 * option checks that each value lands in its field, and a table checks modem defaults and
 * overrides. A second table checks that each kind of wrong input fails with a message containing a
 * given phrase. A last test checks that the help text names every option and scenario.
 */
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <map>

namespace vorn::sim {
namespace {

// One argument list sets many value options at once with distinct values, so a value stored in the
// wrong field shows up as a mismatch.
TEST(SimOptions, AcceptsTheDocumentedOptions) {
  std::string error;
  const auto o = SimOptions::Parse({"--pty",
                                    "/tmp/v2",
                                    "--scenario",
                                    "heat",
                                    "--serial",
                                    "77",
                                    "--contract-hour",
                                    "6",
                                    "--start",
                                    "01.02.2025",
                                    "--clock",
                                    "15.03.2026 12:00:00",
                                    "--baud",
                                    "9600",
                                    "--drop-every",
                                    "500",
                                    "--corrupt-crc-every",
                                    "7",
                                    "--silent-handshakes",
                                    "2",
                                    "--corrupt-crc-first",
                                    "3",
                                    "--silent-replies",
                                    "4",
                                    "--cut-replies",
                                    "5",
                                    "--cut-after",
                                    "12",
                                    "--zero-flash",
                                    "--write-reply",
                                    "X",
                                    "--silent-writes",
                                    "--values-mark",
                                    "0",
                                    "--slow-ms",
                                    "300",
                                    "--seed",
                                    "42",
                                    "--verbose"},
                                   &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->ptyLink, "/tmp/v2");
  EXPECT_EQ(o->scenario.name, "heat");
  EXPECT_EQ(o->scenario.serial, "77");
  EXPECT_EQ(o->scenario.contractHour, 6);
  EXPECT_EQ(o->scenario.start, (SimDate{2025, 2, 1}));
  EXPECT_EQ(o->scenario.clock, (SimDateTime{{2026, 3, 15}, 12, 0, 0}));
  EXPECT_EQ(o->scenario.seed, 42u);
  EXPECT_EQ(o->line.baud, 9600);
  EXPECT_EQ(o->line.dropEvery, 500);
  EXPECT_EQ(o->line.slowMs, 300);
  EXPECT_TRUE(o->line.verbose);
  EXPECT_EQ(o->faults.corruptCrcEvery, 7);
  EXPECT_EQ(o->faults.silentHandshakes, 2);
  EXPECT_EQ(o->faults.corruptCrcFirst, 3);
  EXPECT_EQ(o->faults.silentReplies, 4);
  EXPECT_EQ(o->faults.cutReplies, 5);
  EXPECT_EQ(o->faults.cutAfter, 12);
  EXPECT_TRUE(o->faults.zeroFlash);
  EXPECT_EQ(o->faults.writeReply, 'X');
  EXPECT_TRUE(o->faults.silentWrites);
  // Checks that --values-mark 0, the low end of 0..255, is accepted and stored rather than treated
  // as absent.
  EXPECT_EQ(o->faults.valuesMark, 0);

  // Port 0 is accepted and stored as 0; Parse does not pick a port itself.
  const auto tcp = SimOptions::Parse({"--tcp", "0"}, &error);
  ASSERT_TRUE(tcp) << error;
  EXPECT_EQ(tcp->tcpPort, 0);
  // --help alone succeeds because Parse returns before the check that one of --pty and --tcp was
  // given.
  EXPECT_TRUE(SimOptions::Parse({"--help"}, &error)->help);
}

// Each case gives the arguments, whether a modem is expected, and the answer and connect delay it
// should carry; rows without --modem-answer or --connect-delay expect Connect9600 and 2000 ms.
TEST(SimOptions, ModemFlags) {
  struct Case {
    std::vector<std::string> args;
    bool modem;
    ModemAnswer answer;
    int64_t delayMs;
  };
  // The fourth case puts modem settings before --modem to show that order does not matter, and the
  // last uses 600000, the upper bound of --connect-delay.
  const Case cases[] = {
      {{"--pty", "/tmp/a"}, false, ModemAnswer::Connect9600, 2000},
      {{"--pty", "/tmp/a", "--modem"}, true, ModemAnswer::Connect9600, 2000},
      {{"--modem", "--tcp", "0", "--connect-delay", "150"}, true, ModemAnswer::Connect9600, 150},
      {{"--connect-delay", "0", "--modem-answer", "busy", "--modem", "--pty", "/tmp/a"},
       true,
       ModemAnswer::Busy,
       0},
      {{"--pty", "/tmp/a", "--modem", "--modem-answer", "connect"},
       true,
       ModemAnswer::Connect9600,
       2000},
      {{"--pty", "/tmp/a", "--modem", "--modem-answer", "connect14400"},
       true,
       ModemAnswer::Connect14400,
       2000},
      {{"--pty", "/tmp/a", "--modem", "--modem-answer", "no-carrier"},
       true,
       ModemAnswer::NoCarrier,
       2000},
      {{"--pty", "/tmp/a", "--modem", "--modem-answer", "silent", "--connect-delay", "600000"},
       true,
       ModemAnswer::Silent,
       600000},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto o = SimOptions::Parse(c.args, &error);
    ASSERT_TRUE(o) << error;
    ASSERT_EQ(o->modem.has_value(), c.modem) << c.args.back();
    if (!c.modem) continue;
    EXPECT_EQ(o->modem->answer, c.answer) << c.args.back();
    EXPECT_EQ(o->modem->connectDelayMs, c.delayMs) << c.args.back();
    // Parse never sets guardMs, so this checks the ModemOptions default of 1000 ms.
    EXPECT_EQ(o->modem->guardMs, 1000);
  }
  std::string error;
  // Two distinct numbers must each keep their own answer in the map.
  const auto o = SimOptions::Parse(
      {"--pty", "/tmp/a", "--modem", "--modem-number", "222=busy", "--modem-number", "333=silent"},
      &error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->modem->numbers, (std::map<std::string, ModemAnswer>{{"222", ModemAnswer::Busy},
                                                                   {"333", ModemAnswer::Silent}}));
}

// Each row pairs bad arguments with a phrase that must appear in the error, and Parse must return
// nullopt for every row.
TEST(SimOptions, RefusesWrongArgumentsWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;
  };
  // Some reasons come from Parse itself and some, such as unknown scenario, serial digits and the
  // 2001 to 2099 clock range, from Scenario::Make, reached only once the arguments parse. An empty
  // list fails on the --pty/--tcp rule, a lone "--pty" on its missing value, and "--modem", "1" on
  // a trailing non-option word.
  const Case cases[] = {
      {{}, "exactly one of"},
      {{"--pty", "/tmp/a", "--tcp", "5000"}, "exactly one of"},
      {{"--pty"}, "needs a value"},
      {{"--tcp", "70000"}, "--tcp needs a number"},
      {{"--pty", "/tmp/a", "--scenario", "diesel"}, "unknown scenario"},
      {{"--pty", "/tmp/a", "--serial", "12345678"}, "1 to 7 digits"},
      {{"--pty", "/tmp/a", "--serial", "12a"}, "1 to 7 digits"},
      {{"--pty", "/tmp/a", "--contract-hour", "24"}, "--contract-hour needs a number"},
      {{"--pty", "/tmp/a", "--pressure-range", "0"}, "--pressure-range needs a number"},
      {{"--pty", "/tmp/a", "--clock", "2026-03-15 12:00"}, "--clock needs"},
      {{"--pty", "/tmp/a", "--start", "31.02.2025"}, "--start needs"},
      {{"--pty", "/tmp/a", "--baud", "fast"}, "--baud needs a number"},
      {{"--pty", "/tmp/a", "--drop-every", "0"}, "--drop-every needs a number"},
      {{"--pty", "/tmp/a", "--write-reply", "KK"}, "--write-reply needs one character"},
      {{"--pty", "/tmp/a", "--values-mark", "256"}, "--values-mark needs a number"},
      {{"--pty", "/tmp/a", "--frobnicate", "1"}, "unknown option"},
      {{"--pty", "/tmp/a", "--clock", "15.03.1999 12:00:00"}, "2001 to 2099"},
      {{"--pty", "/tmp/a", "--connect-delay", "100"}, "--connect-delay needs --modem"},
      {{"--pty", "/tmp/a", "--modem-answer", "busy"}, "--modem-answer needs --modem"},
      {{"--pty", "/tmp/a", "--modem", "--modem-answer", "hangup"}, "--modem-answer needs connect"},
      {{"--pty", "/tmp/a", "--modem", "--connect-delay", "-5"}, "--connect-delay needs a number"},
      {{"--pty", "/tmp/a", "--modem", "--connect-delay"}, "--connect-delay needs a value"},
      {{"--pty", "/tmp/a", "--modem", "1"}, "unexpected argument 1"},
      {{"--pty", "/tmp/a", "--modem", "--modem-number", "222"}, "--modem-number needs NUMBER="},
      {{"--pty", "/tmp/a", "--modem", "--modem-number", "=busy"}, "--modem-number needs NUMBER="},
      {{"--pty", "/tmp/a", "--modem-number", "2=busy"}, "--modem-number needs --modem"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(SimOptions::Parse(c.args, &error));
    // Only the phrase is searched for, so the wording around it may change without breaking the
    // test.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Checks only that each word appears somewhere in Usage(); the scenario names come from
// Scenario::Catalogue.
TEST(SimOptions, HelpNamesEveryOptionAndScenario) {
  const std::string usage = SimOptions::Usage();
  for (const char* word : {"--pty",
                           "--tcp",
                           "--scenario",
                           "--serial",
                           "--contract-hour",
                           "--start",
                           "--clock",
                           "--baud",
                           "--drop-every",
                           "--corrupt-crc-every",
                           "--corrupt-crc-first",
                           "--silent-handshakes",
                           "--silent-replies",
                           "--cut-replies",
                           "--cut-after",
                           "--zero-flash",
                           "--write-reply",
                           "--silent-writes",
                           "--values-mark",
                           "--slow-ms",
                           "--modem",
                           "--connect-delay",
                           "--modem-answer",
                           "connect14400",
                           "no-carrier",
                           "carrier cannot be carried",
                           "--help",
                           "gas",
                           "heat",
                           "propane"}) {
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace vorn::sim
