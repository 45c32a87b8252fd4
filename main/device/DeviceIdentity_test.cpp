/*
 * Checks the identity helpers on images built with ImageBuilder. It covers texts read through the
 * layout of each kind letter, every code page character surviving the round trip, length caps and
 * short spans, serial digit extraction and write-back, canonical and valid serials, and the start
 * text shift.
 */
#include "main/device/DeviceIdentity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/device/TDevObj.h"
#include "main/device/TDevObjHeat.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

// Each kind writes the program owner at its own offset, and reading the same bytes through the
// other layout's offset must find no text.
TEST(DeviceIdentityTest, TextsComeFromTheLayoutOfTheKind) {
  for (char kind : {'-', 'H', 'L', 'G', 'P'}) {
    SCOPED_TRACE(kind);
    ImageBuilder b(kind);
    b.DeviceName("Ворн-2М")
        .SetupBy("Петров П.П.")
        .Owner("ООО Газ")
        .Object("Котельная N2")
        .ProgramOwner("НПФ Ворн");
    const auto id = DeviceIdentity::FromImage(b.Bytes(), DeviceKind{kind});
    EXPECT_EQ(id.name, "Ворн-2М");
    EXPECT_EQ(id.setupBy, "Петров П.П.");
    EXPECT_EQ(id.owner, "ООО Газ");
    EXPECT_EQ(id.object, "Котельная N2");
    EXPECT_EQ(id.programOwner, "НПФ Ворн");
    // the other layout looks one byte off and finds no text
    const char other = kind == '-' ? 'H' : '-';
    EXPECT_EQ(DeviceIdentity::FromImage(b.Bytes(), DeviceKind{other}).programOwner, "");
  }
}

// Every character of the device's code page arrives as itself, not only
// its letters.
TEST(DeviceIdentityTest, TextsKeepEveryCharacterOfTheCodePage) {
  struct Case {
    const char* text;
  } cases[] = {
      {"Котельная №3"},     {"Ёлкин Ё.ё."},       {"АБВГДЕЖЗИЙКЛМНОП"}, {"РСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {"абвгдежзийклмноп"}, {"рстуфхцчшщъыьэюя"}, {"ООО \"Газ\" 5°"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ImageBuilder b('-');
    // The name field holds at most 10 characters and "№7 Ёж" has five; its '№' and 'Ё' check the
    // conversion that uses the whole code page.
    b.Object(c.text).Owner(c.text).SetupBy(c.text).ProgramOwner(c.text).DeviceName("№7 Ёж");
    const auto id = DeviceIdentity::FromImage(b.Bytes(), DeviceKind::Gas);
    EXPECT_EQ(id.object, c.text);
    EXPECT_EQ(id.owner, c.text);
    EXPECT_EQ(id.setupBy, c.text);
    EXPECT_EQ(id.programOwner, c.text);
    EXPECT_EQ(id.name, "№7 Ёж");
  }
}

TEST(DeviceIdentityTest, OverlongAndErasedTextsAreEmpty) {
  ImageBuilder b('-', ImageBuilder::Start::Erased);
  b.Byte(1, 11);     // name length above 10
  b.Byte(1273, 21);  // owner length above 20
  b.Object("Цех");
  const auto id = DeviceIdentity::FromImage(b.Bytes(), DeviceKind::Gas);
  EXPECT_EQ(id.name, "");
  EXPECT_EQ(id.owner, "");
  EXPECT_EQ(id.setupBy, "");
  EXPECT_EQ(id.object, "Цех");
  // A 10-byte span is far shorter than the object field needs, so the size guard returns empty
  // instead of reading past the end.
  const std::vector<uint8_t> tiny(10, 0);
  EXPECT_EQ(DeviceIdentity::FromImage(tiny, DeviceKind::Gas).object, "");
}

// The field bytes start at the serial's length byte, offset 12. The scan reads up to 10 characters
// after it, so 11 digits give the first ten and a leading space gives none.
TEST(DeviceIdentityTest, SerialDigits) {
  struct Case {
    std::vector<uint8_t> field;  // length byte and characters from offset 12
    const char* digits;
  };
  const std::vector<Case> cases = {
      {{5, '1', '2', '3', '4', '5'}, "12345"},
      {{5, '0', '0', '1', '2', '3'}, "00123"},
      {{5, '1', '2', 'a', '4', '5'}, "12"},
      {{0, '7', '7', 0}, "77"},  // the length byte is not consulted
      {{10, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1'}, "1234567890"},
      {{3, ' ', '1', '2'}, ""},
      {{0xFF, 0xFF}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    ImageBuilder b('-', ImageBuilder::Start::Erased);
    b.Raw(12, c.field);
    EXPECT_EQ(DeviceIdentity::SerialDigits(b.Bytes()), c.digits);
  }
  // the cleared image's serial is "Нет данных": no digits
  EXPECT_EQ(DeviceIdentity::SerialDigits(TDevObj().ImageBytes()), "");
}

TEST(DeviceIdentityTest, NormalizeSerialWritesTheDigitsBack) {
  ImageBuilder b('-');
  b.Serial("004512-A");
  auto image = b.Build();
  EXPECT_EQ(DeviceIdentity::NormalizeSerial(image), "004512");
  TDevObj obj;
  obj.LoadImage(image);
  EXPECT_EQ(obj.SerialNumber(), "004512");
  // The length byte becomes 6, and byte 19, right after the six digits at 13..18, is cleared.
  EXPECT_EQ(image[12], 6);
  EXPECT_EQ(image[19], 0);  // rest of the field cleared
  // an image without digits gets an empty serial
  auto cleared = TDevObj().ImageBytes();
  // The cleared image's serial text holds no digits, so the serial becomes empty with length byte
  // 0.
  EXPECT_EQ(DeviceIdentity::NormalizeSerial(cleared), "");
  EXPECT_EQ(cleared[12], 0);
}

TEST(DeviceIdentityTest, CanonicalAndValidSerials) {
  struct Case {
    const char* digits;
    const char* canonical;
  };
  for (const Case c : {Case{"004512", "4512"}, Case{"4512", "4512"}, Case{"000", "0"},
                       Case{"0", "0"}, Case{"", ""}, Case{"0100", "100"}}) {
    EXPECT_EQ(DeviceIdentity::CanonicalSerial(c.digits), c.canonical) << c.digits;
  }
  struct Valid {
    const char* serial;
    bool ok;
  };
  // Only 1 to 10 ASCII digits pass; a path part, a sign or a space fails.
  for (const Valid v :
       {Valid{"1", true}, Valid{"1234567890", true}, Valid{"", false}, Valid{"12345678901", false},
        Valid{"12a", false}, Valid{"../1", false}, Valid{" 12", false}, Valid{"-1", false}}) {
    EXPECT_EQ(DeviceIdentity::IsValidSerial(v.serial), v.ok) << v.serial;
  }
}

// 22:00 on 31-01-2023, moved on by contract hour 5, crosses midnight and the month end to 03:00 on
// 01-02-2023. The kind argument, not the object type, decides the shift, so the gas object passed
// with Steam is still shifted.
TEST(DeviceIdentityTest, StartTextIsShiftedExceptOnHeatDevices) {
  const auto img = ImageBuilder('-').StartOfOperation(22, 31, 1, 2023).ContractHour(5).Build();
  TDevObj gas;
  TDevObjHeat heat;
  gas.LoadImage(img);
  heat.LoadImage(img);
  EXPECT_EQ(DeviceIdentity::StartText(gas, DeviceKind::Gas), "03:00  01-02-2023");
  EXPECT_EQ(DeviceIdentity::StartText(gas, DeviceKind::Steam), "03:00  01-02-2023");
  EXPECT_EQ(DeviceIdentity::StartText(heat, DeviceKind::Heat), "22:00  31-01-2023");
  // The cleared object's start of operation is all 0xFF and reads "Нет".
  EXPECT_EQ(DeviceIdentity::StartText(TDevObj(), DeviceKind::Gas), "Нет");
}

}  // namespace
}  // namespace vorn
