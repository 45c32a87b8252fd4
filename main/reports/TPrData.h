#pragma once
// What one report asks for: period, channels, period tab, destination and
// file. One lives as long as the report window; the console fills its own.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"
#include "main/reports/ReportTarget.h"

namespace vorn {

class TPrData {
 public:
  static constexpr size_t kFileNameCapacity = 30;

  int32_t reserved = 0;
  TDateTime BeginDate = 0;
  TDateTime EndDate = 0;
  std::array<bool, 4> ChannelOn{};
  ArchivePeriod Kind = ArchivePeriod::Monthly;
  ReportTarget Target = ReportTarget::Printer;
  bool PrintSettings = true;

  const std::string& FileName() const { return fileName_; }
  // Kept to the field's capacity in characters, as the record stores it.
  void SetFileName(std::string_view name);

  bool AnyChannel() const { return ChannelOn[0] || ChannelOn[1] || ChannelOn[2] || ChannelOn[3]; }

  // The target of destination list index 0..4; the printer outside.
  static ReportTarget TargetOfIndex(int index);

 private:
  std::string fileName_;
};

}  // namespace vorn
