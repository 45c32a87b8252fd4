/*
 * Checks the archive record decoder on hand-built 26-byte records. It covers which byte patterns
 * count as erased, all-zero or present, and how erased records become power-off time in each
 * archive. It also checks each family's offsets, scaling and value checks, the steam
 * program-version switch and the zero-slot test of a block. Records come from the chainable Raw
 * builder, which starts all zero and writes floats, exact bit patterns, 16-bit words or single
 * bytes at given offsets.
 */
#include "main/archive/ArchiveDecoder.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/Bytes.h"

namespace vorn {
namespace {

// A record with a couple of fields set; the rest zero.
class Raw {
 public:
  Raw() { r_.fill(0); }
  Raw& F32(int off, float v) {
    PutF32(r_.data() + off, v);
    return *this;
  }
  // Exact bit patterns give values a float literal cannot, such as negative zero, a NaN or the
  // erased 0xFFFFFFFF.
  Raw& Bits(int off, uint32_t bits) {
    PutU32(r_.data() + off, bits);
    return *this;
  }
  Raw& U16(int off, uint16_t v) {
    PutU16(r_.data() + off, v);
    return *this;
  }
  Raw& Byte(int off, uint8_t v) {
    r_[off] = v;
    return *this;
  }
  // The reference points into this Raw, so a caller working on a temporary must copy the record or
  // use it within the same full expression. The case tables copy it into their RawArchiveRecord
  // fields.
  const RawArchiveRecord& rec() const { return r_; }

 private:
  RawArchiveRecord r_{};
};

// Puts NPIT 7, NDAT 3 and VIZD 2 at offsets 20, 22 and 24, so each family test also checks that
// the counters are read from those offsets. The Raw is taken by value, so the caller's copy is
// unchanged.
Raw Counters(Raw r) { return r.U16(20, 7).U16(22, 3).U16(24, 2); }

TEST(ArchiveDecoderTest, EmptyRecordRules) {
  // Erased needs only bytes 1, 2, 3 and 5 at 0xFF. Clearing byte 0 and changing byte 4 shows that
  // neither byte is looked at.
  RawArchiveRecord erasedByte4{};
  erasedByte4.fill(0xFF);
  erasedByte4[4] = 0x12;  // bytes 0 and 4 take no part
  erasedByte4[0] = 0x00;
  // Zero in every byte ClassifyRecord checks (1..3 and 5..20) but set at 0, 4 and 21, so it still
  // reads as Skip.
  RawArchiveRecord zeroButEdges{};
  zeroButEdges[0] = 5;
  zeroButEdges[4] = 9;
  zeroButEdges[21] = 1;  // beyond byte 20
  // Bytes 1..3 at 0xFF with byte 5 still zero is neither erased nor all zero, so it reads as
  // Normal. A lone NPIT at offset 20 is also enough to make a record Normal.
  struct {
    const char* what;
    RawArchiveRecord raw;
    RecordState state;
  } cases[] = {
      {"erased, byte 4 set", erasedByte4, RecordState::Erased},
      {"zero apart from bytes 0, 4 and 21", zeroButEdges, RecordState::Skip},
      {"NPIT alone", Raw().U16(20, 10).rec(), RecordState::Normal},
      {"erased but byte 5", Raw().Byte(1, 0xFF).Byte(2, 0xFF).Byte(3, 0xFF).rec(),
       RecordState::Normal},
      {"one byte of pressure", Raw().Byte(2, 1).rec(), RecordState::Normal},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyRecord(c.raw), c.state) << c.what;
}

TEST(ArchiveDecoderTest, ErasedRecordsCountAsTimeWithoutPower) {
  RawArchiveRecord erased{};
  erased.fill(0xFF);
  struct {
    ArchivePeriod kind;
    TDateTime date;
    RecordState state;
    int npit;
  } cases[] = {
      {ArchivePeriod::Hourly, EncodeDate(2023, 5, 4), RecordState::Erased, 10},
      {ArchivePeriod::Daily, EncodeDate(2023, 5, 4), RecordState::Erased, 240},
      {ArchivePeriod::Monthly, EncodeDate(2024, 2, 29), RecordState::EmptyMonth, 29 * 240},
      {ArchivePeriod::Monthly, EncodeDate(2023, 2, 28), RecordState::EmptyMonth, 28 * 240},
      {ArchivePeriod::Monthly, EncodeDate(2023, 1, 31), RecordState::EmptyMonth, 31 * 240},
  };
  // For each of the five families the same results hold, because the erased bytes are zeroed
  // before the family layout reads them. NPIT is 10 for hourly and 240 for daily; for monthly it
  // is the day of K times 240, e.g. 29 February 2024 gives 29 * 240 = 6960.
  for (TableFamily f : {TableFamily::GVRas, TableFamily::GVSU, TableFamily::Par, TableFamily::Heat,
                        TableFamily::Fluid}) {
    for (const auto& c : cases) {
      DecodedRecord d = DecodeArchiveRecord(erased, c.kind, f, false, c.date);
      EXPECT_EQ(d.state, c.state) << PeriodLetter(c.kind);
      EXPECT_EQ(d.record.NPIT, c.npit) << PeriodLetter(c.kind);
      EXPECT_EQ(d.record.P, 0);
      EXPECT_EQ(d.record.VC, 0);
      EXPECT_EQ(d.record.NDAT, 0);
      EXPECT_EQ(d.record.family, f);
    }
  }
}

// Skip is decided before the period is looked at, so an all-zero monthly record never becomes
// EmptyMonth.
TEST(ArchiveDecoderTest, AllZeroRecordIsNotStored) {
  RawArchiveRecord zero{};
  EXPECT_EQ(
      DecodeArchiveRecord(zero, ArchivePeriod::Hourly, TableFamily::GVRas, false, 45000).state,
      RecordState::Skip);
  EXPECT_EQ(DecodeArchiveRecord(zero, ArchivePeriod::Monthly, TableFamily::Par, false, 45000).state,
            RecordState::Skip);
}

TEST(ArchiveDecoderTest, GasFlowmeterLayoutAndChecks) {
  // Gas volumes are scaled by 0.001, so 1500 becomes 1.5. A VC of 0.004 gives 4e-6, below 1e-5,
  // and reads as 0, while VP keeps 0.002 because VP crumbs are not zeroed. Pressure 2e13 *
  // 0.0980665 is about 1.96e12, over 1e12, so it reads as -1. Negative zero fails the sign-bit
  // test. In the last case an all-ones pressure has its sign set and reads as 0, while the
  // positive NaN in VP passes every check and Finite turns it into -1.
  struct {
    const char* what;
    Raw raw;
    double P, VP, VC;
    int T;
  } cases[] = {
      {"plain", Raw().F32(0, 5.0f).U16(4, 2932).F32(6, 1500.0f).F32(10, 1200.0f), 5.0 * 0.0980665,
       1.5, 1.2, 2932},
      {"negative VP, valid VC", Raw().F32(0, 5.0f).F32(6, -3.0f).F32(10, 1200.0f), 5.0 * 0.0980665,
       -1, 1.2, 0},
      {"VC crumbs", Raw().F32(0, 1.0f).F32(6, 2.0f).F32(10, 0.004f), 0.0980665, 0.002, 0, 0},
      {"negative pressure", Raw().F32(0, -2.0f).F32(10, 1.0f), 0, 0, 0.001, 0},
      {"pressure below 1e-5", Raw().F32(0, 1e-5f).F32(10, 1.0f), 0, 0, 0.001, 0},
      {"huge values", Raw().F32(0, 2e13f).F32(6, 2e15f).F32(10, 2e15f), -1, -1, -1, 0},
      {"negative zero VC", Raw().F32(0, 1.0f).Bits(10, 0x80000000u), 0.0980665, 0, -1, 0},
      {"temperature above 10000", Raw().F32(0, 1.0f).U16(4, 10001), 0.0980665, 0, 0, 0},
      {"temperature 10000 kept", Raw().F32(0, 1.0f).U16(4, 10000), 0.0980665, 0, 0, 10000},
      {"erased floats in a live record",
       Raw().Bits(0, 0xFFFFFFFFu).Bits(6, 0x7FC00000u).Bits(10, 0xFFFFFFFFu).U16(4, 1), 0, -1, -1,
       1},
  };
  for (auto& c : cases) {
    ArchiveRecord r = DecodeFamilyRecord(Counters(c.raw).rec(), TableFamily::GVRas, false);
    EXPECT_NEAR(r.P, c.P, 1e-9) << c.what;
    EXPECT_NEAR(r.VP, c.VP, 1e-9) << c.what;
    EXPECT_NEAR(r.VC, c.VC, 1e-9) << c.what;
    EXPECT_EQ(r.T, c.T) << c.what;
    EXPECT_EQ(r.NPIT, 7);
    EXPECT_EQ(r.NDAT, 3);
    EXPECT_EQ(r.VIZD, 2);
  }
}

// C3H8 uses a volume scale of 1.0, so VP stays 1500. A VC of 0.5 is far above 1e-5 and is kept.
TEST(ArchiveDecoderTest, PropaneVolumesAreNotScaled) {
  ArchiveRecord r = DecodeFamilyRecord(Raw().F32(0, 10.0f).F32(6, 1500.0f).F32(10, 0.5f).rec(),
                                       TableFamily::C3H8, false);
  EXPECT_NEAR(r.P, 0.980665, 1e-9);
  EXPECT_DOUBLE_EQ(r.VP, 1500.0);
  EXPECT_DOUBLE_EQ(r.VC, 0.5);
  EXPECT_EQ(r.family, TableFamily::C3H8);
}

// A GVSU VC that is negative or over 1e12 is replaced by the float at offset 6, and the
// replacement still goes through CheckVolume. So 12000 gives 12, and a -1 replacement gives -1. A
// VC of 0.004 is valid and wins, then scales to 4e-6 and reads as 0. Temperature 10001 is over the
// 10000 limit and reads as 0. VP is never set for this family.
TEST(ArchiveDecoderTest, OrificeReplacementVolume) {
  struct {
    const char* what;
    float vc, replacement;
    double expected;
  } cases[] = {
      {"negative counter", -5.0f, 12000.0f, 12.0},
      {"counter above 1e12", 2e12f, 3000.0f, 3.0},
      {"valid counter wins", 8000.0f, 12000.0f, 8.0},
      {"bad replacement too", -5.0f, -1.0f, -1.0},
      {"crumbs", 0.004f, 0.0f, 0.0},
  };
  for (const auto& c : cases) {
    ArchiveRecord r = DecodeFamilyRecord(
        Raw().F32(0, 1.0f).F32(6, c.replacement).F32(10, c.vc).U16(4, 10001).rec(),
        TableFamily::GVSU, false);
    EXPECT_NEAR(r.VC, c.expected, 1e-9) << c.what;
    EXPECT_EQ(r.T, 0) << c.what;
    EXPECT_EQ(r.VP, 0) << c.what;
  }
}

// base is copied into both layouts, so P, T, M and VK are the same for both. In the classic layout
// TX is at 14 and Q at 16. The V6 Q float at 14 covers bytes 14..17, and the 0x77 bytes at 18 and
// 19 would spoil a Q read from offset 16.
TEST(ArchiveDecoderTest, SteamLayouts) {
  Raw base = Raw().F32(0, 4.0f).U16(4, 4500).F32(6, 2.5f).F32(10, 7000.0f);
  Raw classic = base;
  classic.U16(14, 2800).F32(16, 1.25f);
  Raw v6 = base;
  v6.F32(14, 3.5f).Byte(18, 0x77).Byte(19, 0x77);

  ArchiveRecord a = DecodeFamilyRecord(classic.rec(), TableFamily::Par, false);
  EXPECT_EQ(a.TX, 2800);
  EXPECT_DOUBLE_EQ(a.Q, 1.25);
  ArchiveRecord b = DecodeFamilyRecord(v6.rec(), TableFamily::Par, true);
  EXPECT_EQ(b.TX, 0);
  EXPECT_DOUBLE_EQ(b.Q, 3.5);
  for (const ArchiveRecord& r : {a, b}) {
    EXPECT_NEAR(r.P, 4.0 * 0.0980665, 1e-9);
    EXPECT_EQ(r.T, 4500);
    EXPECT_DOUBLE_EQ(r.M, 2.5);
    EXPECT_NEAR(r.VK, 7.0, 1e-9);
  }

  // The check is a case-sensitive prefix test, so lower case, a leading space or an empty version
  // are all not V6.
  EXPECT_TRUE(IsMPrgV6("MPrgV6"));
  EXPECT_TRUE(IsMPrgV6("MPrgV6.12 steam"));
  EXPECT_FALSE(IsMPrgV6("MPrgV5.12"));
  EXPECT_FALSE(IsMPrgV6("mprgv6"));
  EXPECT_FALSE(IsMPrgV6(" MPrgV6"));
  EXPECT_FALSE(IsMPrgV6(""));
}

// Steam temperatures have a limit of 20000, so 20001 reads as 0 for both T and TX. A mass below
// -0.0001 reads as 0, a negative VK as -1 and a Q of 2e12 as -1.
TEST(ArchiveDecoderTest, SteamChecks) {
  ArchiveRecord r = DecodeFamilyRecord(Raw()
                                           .F32(0, 1.0f)
                                           .U16(4, 20001)
                                           .F32(6, -0.5f)
                                           .F32(10, -1.0f)
                                           .U16(14, 20001)
                                           .F32(16, 2e12f)
                                           .rec(),
                                       TableFamily::Par, false);
  EXPECT_EQ(r.T, 0);
  EXPECT_EQ(r.TX, 0);
  EXPECT_EQ(r.M, 0);
  EXPECT_EQ(r.VK, -1);
  EXPECT_EQ(r.Q, -1);
  // A mass of -0.00005 lies above the -0.0001 limit and stays; a Q of -0.5 lies below it and reads
  // as 0.
  ArchiveRecord s =
      DecodeFamilyRecord(Raw().F32(0, 1.0f).U16(4, 20000).F32(6, -0.00005f).F32(16, -0.5f).rec(),
                         TableFamily::Par, false);
  EXPECT_EQ(s.T, 20000);
  EXPECT_NEAR(s.M, -0.00005, 1e-9);  // small negative mass stays
  EXPECT_EQ(s.Q, 0);
}

// Heat pressures are whole 16-bit words at offsets 0 and 8 with no scaling. T2 of 20001 is over
// its limit and reads as 0, and a Q of -0.25 reads as 0. The counters are still read from offsets
// 20..24.
TEST(ArchiveDecoderTest, HeatLayoutAsStored) {
  ArchiveRecord r = DecodeFamilyRecord(Counters(Raw()
                                                    .U16(0, 6)
                                                    .U16(2, 3500)
                                                    .F32(4, 12.5f)
                                                    .U16(8, 3)
                                                    .U16(10, 20001)
                                                    .F32(12, 11.75f)
                                                    .F32(16, -0.25f))
                                           .rec(),
                                       TableFamily::Heat, false);
  EXPECT_EQ(r.P1, 6);
  EXPECT_EQ(r.T1, 3500);
  EXPECT_DOUBLE_EQ(r.M1, 12.5);
  EXPECT_EQ(r.P2, 3);
  EXPECT_EQ(r.T2, 0);
  EXPECT_DOUBLE_EQ(r.M2, 11.75);
  EXPECT_EQ(r.Q, 0);
  EXPECT_EQ(r.NPIT, 7);
  ArchiveRecord big =
      DecodeFamilyRecord(Raw().F32(16, 3e12f).U16(2, 1).rec(), TableFamily::Heat, false);
  EXPECT_EQ(big.Q, -1);
}

// For liquids, V at offset 0 is scaled by 0.001 (2500 gives 2.5), P is at 4 and T is at 8 with a
// limit of 50000. A negative volume reads as -1, a negative pressure as 0, and a V of 0.005 scales
// to 5e-6 and reads as 0.
TEST(ArchiveDecoderTest, FluidLayoutAndChecks) {
  ArchiveRecord r = DecodeFamilyRecord(
      Counters(Raw().F32(0, 2500.0f).F32(4, 3.0f).U16(8, 50000)).rec(), TableFamily::Fluid, false);
  EXPECT_NEAR(r.V, 2.5, 1e-9);
  EXPECT_NEAR(r.P, 3.0 * 0.0980665, 1e-9);
  EXPECT_EQ(r.T, 50000);
  ArchiveRecord bad = DecodeFamilyRecord(Raw().F32(0, -1.0f).F32(4, -3.0f).U16(8, 50001).rec(),
                                         TableFamily::Fluid, false);
  EXPECT_EQ(bad.V, -1);
  EXPECT_EQ(bad.P, 0);
  EXPECT_EQ(bad.T, 0);
  ArchiveRecord crumbs =
      DecodeFamilyRecord(Raw().F32(0, 0.005f).F32(4, 1.0f).rec(), TableFamily::Fluid, false);
  EXPECT_EQ(crumbs.V, 0);
}

// 234 bytes hold 9 slots of 26. Only bytes 1..8 of slot 3 (block offsets 79..86) are cleared.
// Setting the last checked byte to 1 breaks the test, and slot 9 is outside 0..8, so it is false
// whatever the bytes hold.
TEST(ArchiveDecoderTest, ZeroSlotOfABlock) {
  uint8_t block[234];
  std::memset(block, 0x11, sizeof block);
  std::memset(block + 3 * 26 + 1, 0, 8);
  EXPECT_TRUE(SlotLooksZero(block, 3));
  EXPECT_FALSE(SlotLooksZero(block, 2));
  block[3 * 26 + 8] = 1;
  EXPECT_FALSE(SlotLooksZero(block, 3));
  EXPECT_FALSE(SlotLooksZero(block, 9));
}

}  // namespace
}  // namespace vorn
