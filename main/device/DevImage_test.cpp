/*
 * Runs each check on the five concrete settings objects that AllKinds builds, because they share
 * DevImage's image handling. Each image comes from ImageBuilder with a default, Zeroed or Erased
 * start and is loaded with LoadImage. Per-channel reads come after SelectChannel, because the
 * current channel starts at 0 and reads as unconfigured until one is selected. The cases cover the
 * cleared state, the size check, channel range errors, the caps on text lengths, the one-byte
 * shift of the variant layout, the general settings fields and the channel record.
 */
#include "main/device/DevImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Bytes.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

using MakeFn = std::function<std::unique_ptr<DevImage>()>;

// One concrete object kind: a label for SCOPED_TRACE, a factory that returns a new object, and the
// text that kind's range error puts before the shared message. The expected text is therefore
// rangePrefix + "Номер канала n не допускается", and only TDevObj has a prefix.
struct ObjectKind {
  const char* name;
  MakeFn make;
  const char* rangePrefix;  // text before "Номер канала"
};

// Built once, on the first call, as a function-local static; each make call still returns a fresh
// object, so no test sees state left over from another.
const std::vector<ObjectKind>& AllKinds() {
  static const std::vector<ObjectKind> kinds = {
      {"TDevObj", [] { return std::make_unique<TDevObj>(); }, "Ошибка 10: "},
      {"TDevObjHeat", [] { return std::make_unique<TDevObjHeat>(); }, ""},
      {"TDevObjFluid", [] { return std::make_unique<TDevObjFluid>(); }, ""},
      {"TDevObjSteam", [] { return std::make_unique<TDevObjSteam>(); }, ""},
      {"TDevObjC3H8", [] { return std::make_unique<TDevObjC3H8>(); }, ""},
  };
  return kinds;
}

// A new object must hold the cleared image with channel 0, so every per-channel read sees an
// unconfigured channel.
TEST(DevImageTest, FreshObjectHoldsTheClearedImage) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto obj = kind.make();
    const auto& img = obj->ImageBytes();
    EXPECT_EQ(obj->CurrentChannel(), 0);
    EXPECT_TRUE(obj->AllChannelsUnused());
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(obj->MediumOf(n), 0xFF) << n;
    EXPECT_EQ(obj->DeviceName(), "Нет данных");
    EXPECT_EQ(obj->SerialNumber(), "Нет данных");
    // 866 bytes, not UTF-8, in the image itself
    EXPECT_EQ(img[1], 10);
    EXPECT_EQ(img[2], 0x8D);  // 'Н'
    // Region C starts with 'D', followed by 95 zero bytes (offsets kRegionC+1 up to kRegionC+95).
    EXPECT_EQ(img[image::kRegionC], 'D');
    for (size_t i = image::kRegionC + 1; i < image::kRegionC + 96; ++i) {
      ASSERT_EQ(img[i], 0) << i;
    }
    // Sample bytes outside the written fields stay 0xFF: the first byte, the byte just before
    // region C, the start of operation and the last byte, 4095.
    EXPECT_EQ(img[0], 0xFF);
    EXPECT_EQ(img[image::kRegionC - 1], 0xFF);
    EXPECT_EQ(img[image::kStartOfOperation], 0xFF);
    EXPECT_EQ(img[4095], 0xFF);
    // Owner reads empty because its length byte is 0xFF, which is above the maximum of 20.
    EXPECT_EQ(obj->Owner(), "");
    EXPECT_EQ(obj->ProgramOwner(), "");
    EXPECT_EQ(obj->StartOfOperation().Text(), "Нет");
    // before any channel is selected the channel reads as unconfigured
    EXPECT_EQ(obj->Medium(), 0xFF);
    // With channel 0 the descriptor reads as 0xFF, 0xFF, and no sensor record is found.
    EXPECT_EQ(obj->SensorDescriptor(0), (SensorRef{0xFF, 0xFF}));
    EXPECT_FALSE(obj->SensorRecord(0).has_value());
  }
}

// Comparing with a freshly built object shows that ClearImage restores exactly the bytes a new
// object has, even after a loaded steam image had configured channels.
TEST(DevImageTest, ClearImageRestoresDefaultsAfterALoad) {
  auto obj = std::make_unique<TDevObjSteam>();
  ASSERT_TRUE(obj->LoadImage(ImageBuilder::Steam("77").Build()));
  EXPECT_FALSE(obj->AllChannelsUnused());
  obj->ClearImage();
  EXPECT_EQ(obj->ImageBytes(), TDevObjSteam().ImageBytes());
}

// Both 4095 bytes and 4097 bytes are refused, and the copy taken beforehand shows the image was
// left as it was.
TEST(DevImageTest, LoadImageRefusesAWrongSize) {
  TDevObj obj;
  const auto before = obj.ImageBytes();
  std::vector<uint8_t> shortImage(4095, 0);
  std::vector<uint8_t> longImage(4097, 0);
  EXPECT_FALSE(obj.LoadImage(shortImage));
  EXPECT_FALSE(obj.LoadImage(longImage));
  EXPECT_EQ(obj.ImageBytes(), before);
}

// Channel 3 is selected first so a refused selection can be seen to keep 3 rather than fall back
// to 0. The bad values lie on both sides of 1..4; for TDevObj with n = 5 the text is "Ошибка 10:
// Номер канала 5 не допускается".
TEST(DevImageTest, SelectChannelOutsideRangeKeepsTheCurrentChannel) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto obj = kind.make();
    ASSERT_TRUE(obj->SelectChannel(3).Ok());
    for (int n : {0, 5, -1, 100}) {
      const DeviceResult r = obj->SelectChannel(n);
      EXPECT_EQ(r.code, DeviceError::ChannelOutOfRange);
      EXPECT_EQ(r.text, std::string(kind.rangePrefix) + "Номер канала " + std::to_string(n) +
                            " не допускается");
      EXPECT_EQ(obj->CurrentChannel(), 3);
    }
    for (int n = 1; n <= 4; ++n) {
      EXPECT_TRUE(obj->SelectChannel(n).Ok());
      EXPECT_EQ(obj->CurrentChannel(), n);
    }
  }
}

// Test double for UserDialogs: it keeps each ShowMessageBox text in order, ignores info boxes and
// answers No to every question.
class RecordingDialogs : public UserDialogs {
 public:
  void ShowMessageBox(const std::string& text, int) override { messages.push_back(text); }
  void ShowInfoBox(const std::vector<std::string>&, const std::string&) override {}
  Answer AskYesNo(const std::string&, const std::string&, int) override { return Answer::No; }
  std::vector<std::string> messages;
};

// The SelectChannel overload that takes dialogs shows one message, and only for the refused
// channel 7. The accepted channel 2 shows none, and the current channel stays 2.
TEST(DevImageTest, GasObjectShowsItsChannelErrorInTheErrorWindow) {
  TDevObj obj;
  RecordingDialogs dialogs;
  EXPECT_TRUE(obj.SelectChannel(2, dialogs).Ok());
  EXPECT_FALSE(obj.SelectChannel(7, dialogs).Ok());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Ошибка 10: Номер канала 7 не допускается");
  EXPECT_EQ(MessageCaption(dialogs.messages[0]), "Ошибка");
  EXPECT_EQ(obj.CurrentChannel(), 2);
}

// An all-zero image: every text has length 0 and reads empty, and the start of operation reads as
// "00:00  00-00-2000". Medium 0 counts as used, because only 0xFF means unused.
TEST(DevImageTest, ZeroedImageReadsAsEmptyTextsAndZeroFields) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto obj = kind.make();
    ASSERT_TRUE(obj->LoadImage(ImageBuilder('-', ImageBuilder::Start::Zeroed).Build()));
    EXPECT_EQ(obj->DeviceName(), "");
    EXPECT_EQ(obj->SerialNumber(), "");
    EXPECT_EQ(obj->ProgramOwner(), "");
    EXPECT_FALSE(obj->AllChannelsUnused());  // medium 0 is not "unused"
    EXPECT_EQ(obj->ContractHour(), 0);
    EXPECT_EQ(obj->OutputCoefficient(), 0.0f);
    EXPECT_EQ(obj->StartOfOperation().Text(), "00:00  00-00-2000");
    ASSERT_TRUE(obj->SelectChannel(1).Ok());
    EXPECT_EQ(obj->Medium(), 0);
    EXPECT_EQ(obj->SensorDescriptor(0), (SensorRef{0, 0}));
    EXPECT_FALSE(obj->SensorRecord(0).has_value());
  }
}

// An all-0xFF image means no settings. Every text length byte is 255, above each maximum, so all
// texts read empty. The stamps read "Нет", the floats read as no value, and output channel 0xFF is
// above 3, which means no output.
TEST(DevImageTest, ErasedImageReadsAsNoSettings) {
  for (const auto& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    auto obj = kind.make();
    ASSERT_TRUE(obj->LoadImage(ImageBuilder('-', ImageBuilder::Start::Erased).Build()));
    EXPECT_TRUE(obj->AllChannelsUnused());
    EXPECT_EQ(obj->DeviceName(), "");
    EXPECT_EQ(obj->SerialNumber(), "");
    EXPECT_EQ(obj->SetupBy(), "");
    EXPECT_EQ(obj->ProgramVersion(), "");
    EXPECT_EQ(obj->Owner(), "");
    EXPECT_EQ(obj->Object(), "");
    EXPECT_EQ(obj->ProgramOwner(), "");
    EXPECT_EQ(obj->ProgrammedAt().Text(), "Нет");
    EXPECT_EQ(obj->StartOfOperation().Text(), "Нет");
    EXPECT_TRUE(IsNoValue(obj->OutputCoefficient()));
    EXPECT_TRUE(IsNoValue(obj->SubstituteCompressibility()));
    EXPECT_EQ(obj->OutputChannel(), 0xFF);
    // Every channel 1..4 and every slot 0..7 must give no sensor record.
    for (int n = 1; n <= 4; ++n) {
      ASSERT_TRUE(obj->SelectChannel(n).Ok());
      for (int slot = 0; slot < 8; ++slot) EXPECT_FALSE(obj->SensorRecord(slot)) << slot;
    }
  }
}

// Each case stores the maximum as the length and writes one more character than that. A read at
// exactly the maximum then returns max characters without the extra one. Next the length byte is
// raised to max + 1, and the same read must return empty. For example, for the device name at
// offset 1, length 10 gives ten '7's and length 11 gives "".
TEST(DevImageTest, TextLongerThanItsFieldReadsAsEmpty) {
  struct Case {
    size_t offset;
    size_t max;
    std::function<std::string(const DevImage&)> read;
  };
  const std::vector<Case> cases = {
      {1, 10, [](const DevImage& o) { return o.DeviceName(); }},
      {12, 10, [](const DevImage& o) { return o.SerialNumber(); }},
      {23, 20, [](const DevImage& o) { return o.SetupBy(); }},
      {44, 20, [](const DevImage& o) { return o.ProgramVersion(); }},
      {1273, 20, [](const DevImage& o) { return o.Owner(); }},
      {1294, 20, [](const DevImage& o) { return o.Object(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    ImageBuilder b('-', ImageBuilder::Start::Erased);
    b.Byte(c.offset, static_cast<uint8_t>(c.max));
    for (size_t i = 1; i <= c.max + 1; ++i) b.Byte(c.offset + i, '7');
    TDevObj obj;
    ASSERT_TRUE(obj.LoadImage(b.Build()));
    EXPECT_EQ(c.read(obj), std::string(c.max, '7'));
    // Writing through ImageBytes changes what the next read sees, with no LoadImage in between.
    obj.ImageBytes()[c.offset] = static_cast<uint8_t>(c.max + 1);
    EXPECT_EQ(c.read(obj), "");
  }
}

// The gas layout keeps the program owner's length byte at 1368, and the variants keep it at 1369.
// With 1368 = 1 and 1369 = 0xFF, the gas object reads a one-character text. Each variant reads
// 0xFF as the length, which is above 20, and returns empty.
TEST(DevImageTest, ProgramOwnerSitsOneByteLaterInVariantImages) {
  // 1368 holds a valid one-letter text whose letter byte (1369) is 0xFF
  ImageBuilder b('-', ImageBuilder::Start::Erased);
  b.Byte(1368, 1).Byte(1369, 0xFF);
  TDevObj gas;
  ASSERT_TRUE(gas.LoadImage(b.Build()));
  EXPECT_EQ(gas.ProgramOwner(), "\u00A0");  // 866 0xFF is a no-break space
  for (const auto& kind : AllKinds()) {
    if (std::string(kind.name) == "TDevObj") continue;
    SCOPED_TRACE(kind.name);
    auto obj = kind.make();
    ASSERT_TRUE(obj->LoadImage(b.Build()));
    EXPECT_EQ(obj->ProgramOwner(), "");
  }
  // a Cyrillic owner written at 1368 reads as garbage-free empty in a variant
  ImageBuilder named('-', ImageBuilder::Start::Erased);
  // Written at the gas position, so the heat object takes the first letter's code page byte as the
  // length; for a Cyrillic letter that byte is above 20, so the text reads empty.
  named.ProgramOwner("Ворн");
  TDevObjHeat heat;
  ASSERT_TRUE(gas.LoadImage(named.Build()));
  ASSERT_TRUE(heat.LoadImage(named.Build()));
  EXPECT_EQ(gas.ProgramOwner(), "Ворн");
  EXPECT_EQ(heat.ProgramOwner(), "");
}

// One builder sets every general field. Each case loads it into TDevObj ('-'), TDevObjSteam ('G')
// or TDevObjC3H8 ('P') and compares the result as a double. Months come back as BCD, so 11 reads
// 0x11. Hold seconds is 763 / 7.6294, just over 100.
TEST(DevImageTest, GeneralSettingsAccessors) {
  struct Case {
    char kind;
    const char* name;
    std::function<double(const DevImage&)> read;
    double expected;
  };
  auto built = [](char kind) {
    ImageBuilder b(kind, ImageBuilder::Start::Erased);
    b.ContractHour(17)
        .Compressibility('M', 0.9975f)
        .Output(2, -4.5f, 763)
        .DaylightSaving(true, 4, 11)
        .AlarmLedMode('U')
        .AutoContractValues(true)
        .FlowUnit('L')
        .StdFlowUnit('K')
        .PressureCorrection(true)
        .TemperatureCorrection(true)
        .AveragingTime(240)
        .WinterSummerMode(true)
        .ChannelCount('4')
        .SteamOutputParameter(1);
    return b;
  };
  // The gas object reads temperature correction as 0xFF even though the builder set it.
  const std::vector<Case> cases = {
      {'-', "contract hour", [](const DevImage& o) { return o.ContractHour(); }, 17},
      {'-', "compressibility", [](const DevImage& o) { return o.CompressibilityMethod(); }, 'M'},
      {'-', "substitute", [](const DevImage& o) { return o.SubstituteCompressibility(); }, 0.9975f},
      {'-', "output channel", [](const DevImage& o) { return o.OutputChannel(); }, 2},
      {'-', "output coefficient", [](const DevImage& o) { return o.OutputCoefficient(); }, -4.5},
      {'-', "hold raw", [](const DevImage& o) { return o.OutputHoldRaw(); }, 763},
      {'-', "hold seconds", [](const DevImage& o) { return o.OutputHoldSeconds(); }, 763 / 7.6294},
      {'-', "dst", [](const DevImage& o) { return o.DaylightSaving(); }, 'A'},
      {'-', "summer", [](const DevImage& o) { return o.SummerMonth(); }, 0x04},
      {'-', "winter", [](const DevImage& o) { return o.WinterMonth(); }, 0x11},
      {'-', "alarm", [](const DevImage& o) { return o.AlarmLedMode(); }, 'U'},
      {'-', "auto contract", [](const DevImage& o) { return o.AutoContractValues(); }, 'A'},
      {'-', "flow unit", [](const DevImage& o) { return o.FlowUnit(); }, 'L'},
      {'-', "std flow unit", [](const DevImage& o) { return o.StdFlowUnit(); }, 'K'},
      {'-', "pressure corr", [](const DevImage& o) { return o.PressureCorrection(); }, 'C'},
      {'-', "no temp corr", [](const DevImage& o) { return o.TemperatureCorrection(); }, 0xFF},
      {'-', "averaging", [](const DevImage& o) { return o.AveragingTime(); }, 240},
      {'-', "winter/summer", [](const DevImage& o) { return o.WinterSummerMode(); }, 'W'},
      {'-', "channel count", [](const DevImage& o) { return o.ChannelCount(); }, '4'},
      {'G', "steam output", [](const DevImage& o) { return o.SteamOutputParameter(); }, 1},
      {'P', "temp corr", [](const DevImage& o) { return o.TemperatureCorrection(); }, 'C'},
      {'P', "pressure corr", [](const DevImage& o) { return o.PressureCorrection(); }, 'C'},
      {'P', "averaging", [](const DevImage& o) { return o.AveragingTime(); }, 240},
      {'P', "winter/summer", [](const DevImage& o) { return o.WinterSummerMode(); }, 'W'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + c.name);
    std::unique_ptr<DevImage> obj;
    if (c.kind == '-') obj = std::make_unique<TDevObj>();
    if (c.kind == 'G') obj = std::make_unique<TDevObjSteam>();
    if (c.kind == 'P') obj = std::make_unique<TDevObjC3H8>();
    ASSERT_TRUE(obj->LoadImage(built(c.kind).Build()));
    EXPECT_DOUBLE_EQ(c.read(*obj), c.expected);
  }
  // The variant layout moved these fields: in the gas image their bytes
  // sit one lower.
  const auto variant = built('P').Build();
  EXPECT_EQ(variant[1367], 'C');  // temperature correction
  EXPECT_EQ(variant[1368], 'C');  // pressure correction
  EXPECT_EQ(variant[1390], 240);
  EXPECT_EQ(variant[1391], 'W');
  // In the gas image pressure correction sits at 1367, averaging at 1389 and 'W' at 1390, so 1391
  // keeps its erased 0xFF.
  const auto gas = built('-').Build();
  EXPECT_EQ(gas[1367], 'C');
  EXPECT_EQ(gas[1389], 240);
  EXPECT_EQ(gas[1390], 'W');
  EXPECT_EQ(gas[1391], 0xFF);
}

// Liquid density and substitute compressibility read the same float, so the density 998.2 also
// comes back from SubstituteCompressibility.
TEST(DevImageTest, LiquidDensitySharesTheCompressibilityFloat) {
  TDevObjFluid fluid;
  ASSERT_TRUE(fluid.LoadImage(ImageBuilder('L').LiquidDensity(998.2f).Build()));
  EXPECT_FLOAT_EQ(fluid.LiquidDensity(), 998.2f);
  EXPECT_FLOAT_EQ(fluid.SubstituteCompressibility(), 998.2f);
}

// Each channel gets different values so that a read of the wrong channel fails: media D, V, A and
// B, slot-3 descriptors 'I' 11..14, and floats scaled by n. Only channel 2 has the cutoff on.
TEST(DevImageTest, ChannelRecordReadsTheSelectedChannel) {
  ImageBuilder b('-', ImageBuilder::Start::Erased);
  for (int n = 1; n <= 4; ++n) {
    b.Medium(n, "DVAB"[n - 1]);
    b.Descriptor(n, 3, SensorRef{'I', static_cast<uint8_t>(10 + n)});
    b.Cutoff(n, n == 2, 0.25f * n);
    b.Orifice(n, 0.6f + n, 100.0f * n, 0.0625f * n, 1.6e-5f, 1.2e-5f * n);
    b.DiffPressureLimits(n, 0.001f * n, 0.02f * n, 0.05f * n);
  }
  TDevObj obj;
  ASSERT_TRUE(obj.LoadImage(b.Build()));
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(obj.SelectChannel(n).Ok());
    const TChannelRecord r = obj.ChannelRecord();
    // Channel records are 64 bytes long and start at offset 73, so channel 1 begins at 73 and
    // channel 4 at 265. Each record must equal those image bytes.
    const size_t base = 73 + 64 * (n - 1);
    EXPECT_TRUE(std::equal(r.Bytes().begin(), r.Bytes().end(), obj.ImageBytes().begin() + base));
    EXPECT_EQ(r.Medium(), static_cast<uint8_t>("DVAB"[n - 1]));
    EXPECT_EQ(obj.Medium(), r.Medium());
    EXPECT_EQ(obj.SensorDescriptor(3), (SensorRef{'I', static_cast<uint8_t>(10 + n)}));
    EXPECT_EQ(r.CutoffMode(), n == 2 ? 'S' : 'N');
    EXPECT_FLOAT_EQ(r.Penalty(), 0.25f * n);
    EXPECT_FLOAT_EQ(r.FlowCoefficient(), 0.6f + n);
    EXPECT_FLOAT_EQ(r.OrificeAreaTerm(), 100.0f * n);
    EXPECT_FLOAT_EQ(r.BetaPow4(), 0.0625f * n);
    EXPECT_FLOAT_EQ(r.PlateExpansion(), 1.6e-5f);
    EXPECT_FLOAT_EQ(r.PipeExpansion(), 1.2e-5f * n);
    EXPECT_FLOAT_EQ(r.ZeroDrift(), 0.001f * n);
    EXPECT_FLOAT_EQ(r.LowerSetPoint(), 0.02f * n);
    EXPECT_FLOAT_EQ(r.MinDiffPressure(), 0.05f * n);
    // True here because slot 3 holds type 'I'.
    EXPECT_TRUE(obj.HasSecondDiffSensor());
    // floats straddling the record end are not read past it
    EXPECT_TRUE(IsNoValue(r.Float(61)));
    // Slots outside 0..7 read as the unconfigured descriptor 0xFF, 0xFF.
    EXPECT_EQ(r.Descriptor(8), (SensorRef{0xFF, 0xFF}));
    EXPECT_EQ(r.Descriptor(-1), (SensorRef{0xFF, 0xFF}));
  }
}

// Channel byte 7 takes each type in turn. Only 'D' and 0xFF give no second differential-pressure
// sensor; even 0 gives one. Gas, heat and steam objects must all agree.
TEST(DevImageTest, SecondDiffSensorDependsOnTheTypeOfSlotThree) {
  struct Case {
    uint8_t type;
    bool expected;
  };
  for (const Case c : {Case{'D', false}, Case{0xFF, false}, Case{'I', true}, Case{'J', true},
                       Case{0, true}, Case{'F', true}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const auto img = ImageBuilder('-').Medium(1, 'D').ChannelByte(1, 7, c.type).Build();
    TDevObj gas;
    TDevObjHeat heat;
    TDevObjSteam steam;
    gas.LoadImage(img);
    heat.LoadImage(img);
    steam.LoadImage(img);
    gas.SelectChannel(1);
    heat.SelectChannel(1);
    steam.SelectChannel(1);
    EXPECT_EQ(gas.HasSecondDiffSensor(), c.expected);
    EXPECT_EQ(heat.HasSecondDiffSensor(), c.expected);
    EXPECT_EQ(steam.HasSecondDiffSensor(), c.expected);
  }
}

// Setting the medium of any one channel is enough to make AllChannelsUnused false, and MediumOf
// reads that medium back.
TEST(DevImageTest, AllChannelsUnusedOnlyWhenEveryMediumIsErased) {
  for (int n = 1; n <= 4; ++n) {
    TDevObj obj;
    ASSERT_TRUE(obj.LoadImage(ImageBuilder('-').Medium(n, 'W').Build()));
    EXPECT_FALSE(obj.AllChannelsUnused()) << n;
    EXPECT_EQ(obj.MediumOf(n), 'W');
  }
  TDevObj obj;
  // Channel numbers outside 1..4 give 0xFF.
  EXPECT_EQ(obj.MediumOf(0), 0xFF);
  EXPECT_EQ(obj.MediumOf(5), 0xFF);
}

}  // namespace
}  // namespace vorn
