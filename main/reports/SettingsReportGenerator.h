#pragma once
// Writes the settings description of one settings object line by line: the
// general section, then the channel sections, with the wording of the
// object's medium family.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/device/DevImage.h"
#include "main/reports/SettingsCheckTable.h"
#include "main/reports/SettingsReport.h"

namespace vorn {

class SettingsReportGenerator {
 public:
  SettingsReportGenerator(DevImage& obj, DeviceKind kind, const SettingsReportHooks& hooks);

  std::vector<std::string> Build();

 private:
  struct Unit {
    std::string text;
    double scale;
    double offset;
  };

  void Put(std::string_view text);
  void Line(std::string_view text = {});
  void Dashes(int count);
  void Append(const std::vector<std::string>& lines);

  void General();
  void OutputLines();
  void ColdWaterSensor();
  void Channels();
  void HeatChannels();
  bool MediumSection(uint8_t medium);

  void SensorBlock(int slot, std::string_view label, const Unit& unit);
  void PressureBlock(int slot);
  void TableKind(int slot, const TSensorRecord& rec);
  void OrificeSection(double mediumConstant);
  // The heat orifice section aligns its caption with its own longer ones.
  void Accounting(bool flowmeter, bool heatOrifice = false);
  void FlowmeterSection();
  void LiquidSection();
  void HeatOrificeSection();
  void ConnectionLines(int slot);
  void AirCheckTable();
  void ColdWaterSection();

  std::optional<CheckPoint> Point(int slot, int p, std::optional<double> nominalK);
  std::string SignalText(int slot, const std::optional<CheckPoint>& pt);
  ConversionTableEntry* Table(int slot);
  std::string OutputQuantity(int channel) const;
  bool IsVariant() const { return kind_ != DeviceKind::Gas; }

  Unit Pressure() const;
  Unit Temperature() const;
  Unit Flow() const;

  DevImage& obj_;
  DeviceKind kind_;
  const SettingsReportHooks& hooks_;
  std::vector<std::string> lines_;
  std::string pending_;
};

}  // namespace vorn
