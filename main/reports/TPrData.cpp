#include "main/reports/TPrData.h"

#include "common/Utf8Text.h"

namespace vorn {

void TPrData::SetFileName(std::string_view name) {
  fileName_ = Utf8Prefix(name, kFileNameCapacity);
}

std::string TPrData::TargetOfIndex(int index) {
  static const char* kTargets[] = {"prin", "txt", "buff", "word", "excel"};
  if (index < 0 || index > 4) return "prin";
  return kTargets[index];
}

}  // namespace vorn
