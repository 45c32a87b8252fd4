#pragma once
// Text helpers shared by the engine's files (not part of the public API).
#include <optional>
#include <string>
#include <string_view>

#include "common/dbf/DbfError.h"

namespace vorn::dbftext {

std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);
// Letter case folded for comparisons: ASCII and Cyrillic (Ё included).
std::string FoldCase(std::string_view utf8);
// A decimal number as dBase numeric fields hold it ("-12.50", "3", "1E-6").
std::optional<double> ParseNumber(std::string_view text);
// `text` rounded half away from zero to `decimals` and right-aligned in
// `width`; errors when it is not a number or does not fit.
DbfStatus FormatNumberText(std::string_view text, int width, int decimals, std::string& out);
DbfStatus FormatNumber(double v, int width, int decimals, std::string& out);

}  // namespace vorn::dbftext
