#pragma once
// The date format of every date picker and grid of the program's windows.

namespace vorn {

inline constexpr const char* kDateFormat = "dd.MM.yyyy";

}  // namespace vorn
