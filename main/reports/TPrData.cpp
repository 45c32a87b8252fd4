/*
 * Trims report file names to their stored capacity and turns destination list indexes into report
 * targets.
 */
#include "main/reports/TPrData.h"

#include "common/Utf8Text.h"

namespace vorn {

void TPrData::SetFileName(std::string_view name) {
  fileName_ = Utf8Prefix(name, kFileNameCapacity);
}

ReportTarget TPrData::TargetOfIndex(int index) {
  if (index < 0 || index > static_cast<int>(ReportTarget::Excel)) return ReportTarget::Printer;
  return static_cast<ReportTarget>(index);
}

}  // namespace vorn
