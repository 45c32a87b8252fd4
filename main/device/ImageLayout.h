#pragma once
// Byte offsets of the 4096-byte settings image. The medium-variant images
// (heat, liquid, steam, propane) move the fields from 1367 on by one byte.
#include <cstddef>

namespace vorn::image {

inline constexpr size_t kSize = 4096;
inline constexpr unsigned kFlashAddress = 0xF000;  // flash sector 0

// Identity texts: one length byte, then the code page 866 characters.
inline constexpr size_t kDeviceName = 1;  // max 10
inline constexpr size_t kDeviceNameMax = 10;
inline constexpr size_t kSerial = 12;  // max 10, decimal digits
inline constexpr size_t kSerialMax = 10;
inline constexpr size_t kSetupBy = 23;         // max 20
inline constexpr size_t kProgramVersion = 44;  // max 20
inline constexpr size_t kTextMax = 20;
inline constexpr size_t kProgrammedAt = 65;  // clock stamp

inline constexpr size_t kChannels = 73;  // 4 x 64
inline constexpr size_t kChannelSize = 64;
inline constexpr size_t kRegionR = 329;   // 16 x 32: types '1'..'4', 'I', 'J'
inline constexpr size_t kRegionF = 841;   // 8 x 32: 'F', 'P'
inline constexpr size_t kRegionA = 1097;  // 2 x 32: 'A', 'B'
inline constexpr size_t kRegionC = 1161;  // 3 x 32: 'C', record number div 7
inline constexpr size_t kRegionCSize = 96;
inline constexpr size_t kSensorRecordSize = 32;
inline constexpr size_t kStartOfOperation = 1257;  // clock stamp

// General settings, same place in every image.
inline constexpr size_t kContractHour = 1261;
inline constexpr size_t kCompressibilityMethod = 1262;
inline constexpr size_t kSubstituteCompressibility = 1263;  // liquid images: density
inline constexpr size_t kLiquidDensity = 1263;
inline constexpr size_t kOutputChannel = 1267;
inline constexpr size_t kSteamOutputParameter = 1268;
inline constexpr size_t kOutputCoefficient = 1269;
inline constexpr size_t kOwner = 1273;   // max 20
inline constexpr size_t kObject = 1294;  // max 20
inline constexpr size_t kDaylightSaving = 1315;
inline constexpr size_t kSummerMonth = 1316;  // BCD
inline constexpr size_t kWinterMonth = 1317;  // BCD
inline constexpr size_t kAlarmLedMode = 1318;
inline constexpr size_t kOutputHold = 1319;  // uint16, seconds * 7.6294
inline constexpr size_t kAutoContractValues = 1322;
inline constexpr size_t kChannelCount = 1360;  // propane and liquid images
inline constexpr size_t kFlowUnit = 1361;
inline constexpr size_t kStdFlowUnit = 1362;

// Fields that sit one byte later in the variant images.
struct ShiftedFields {
  size_t temperatureCorrection;  // variants only; 0 = none in this layout
  size_t pressureCorrection;
  size_t programOwner;  // text max 20
  size_t averagingTime;
  size_t winterSummerMode;
};
inline constexpr ShiftedFields kGasFields{0, 1367, 1368, 1389, 1390};
inline constexpr ShiftedFields kVariantFields{1367, 1368, 1369, 1390, 1391};

// Channel record fields (offsets inside the 64-byte record).
namespace channel {
inline constexpr size_t kMedium = 0;
inline constexpr size_t kDescriptors = 1;     // slot s at 1 + 2s
inline constexpr size_t kSecondDiffType = 7;  // type code of slot 3
inline constexpr size_t kCutoffMode = 23;
inline constexpr size_t kPenalty = 24;
inline constexpr size_t kMinDiffPressure = 28;
inline constexpr size_t kFlowCoefficient = 32;
inline constexpr size_t kOrificeAreaTerm = 36;
inline constexpr size_t kBetaPow4 = 40;
inline constexpr size_t kPlateExpansion = 44;
inline constexpr size_t kPipeExpansion = 48;
inline constexpr size_t kZeroDrift = 52;
inline constexpr size_t kLowerSetPoint = 56;
// Heat channel: two orifices, supply and return pipe.
inline constexpr size_t kSupplyFlowCoefficient = 32;
inline constexpr size_t kSupplyDiameter = 36;
inline constexpr size_t kReturnFlowCoefficient = 40;
inline constexpr size_t kReturnDiameter = 44;
inline constexpr size_t kPlatesExpansion = 48;
}  // namespace channel

// Sensor record fields (offsets inside the 32-byte record).
namespace sensor {
inline constexpr size_t kType = 0;
inline constexpr size_t kRange = 2;  // 'F': upper frequency, 'P': shortest period
inline constexpr size_t kByte6 = 6;  // 'F': integration time; pressure: 'I' = gauge
inline constexpr size_t kContractValue = 7;
inline constexpr size_t kConversionKind = 11;
inline constexpr size_t kCoefficients = 12;  // 5 x float32
inline constexpr size_t kPointCount = 14;    // table kind only
}  // namespace sensor

}  // namespace vorn::image
