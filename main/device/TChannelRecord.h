#pragma once
// A copy of one 64-byte channel record of the settings image.
#include <array>
#include <cstdint>

#include "main/device/SensorRef.h"

namespace vorn {

class TChannelRecord {
 public:
  TChannelRecord();  // erased: every byte 0xFF
  explicit TChannelRecord(const uint8_t* bytes);

  const std::array<uint8_t, 64>& Bytes() const { return bytes_; }
  uint8_t Byte(int offset) const;  // 0xFF outside the record
  float Float(int offset) const;   // float32 at offset; NaN outside the record

  uint8_t Medium() const { return bytes_[0]; }
  // Slot 0..7; any other slot reads as (0xFF, 0xFF).
  SensorRef Descriptor(int slot) const;
  // False when the type code of slot 3 is 'D' or 0xFF.
  bool HasSecondDiffSensor() const;

  uint8_t CutoffMode() const { return bytes_[23]; }  // 'S' = penalty value
  float Penalty() const { return Float(24); }
  float MinDiffPressure() const { return Float(28); }
  float FlowCoefficient() const { return Float(32); }
  float OrificeAreaTerm() const { return Float(36); }
  float BetaPow4() const { return Float(40); }
  float PlateExpansion() const { return Float(44); }
  float PipeExpansion() const { return Float(48); }
  float ZeroDrift() const { return Float(52); }
  float LowerSetPoint() const { return Float(56); }

  // Heat channel: the orifices of the supply and the return pipe.
  float SupplyFlowCoefficient() const { return Float(32); }
  float SupplyDiameter() const { return Float(36); }
  float ReturnFlowCoefficient() const { return Float(40); }
  float ReturnDiameter() const { return Float(44); }
  float PlatesExpansion() const { return Float(48); }

 private:
  std::array<uint8_t, 64> bytes_{};
};

}  // namespace vorn
