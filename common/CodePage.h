#pragma once
// Cyrillic code pages at the edges: Windows-1251 in files, DOS-866 on the
// device wire, UTF-8 everywhere inside the program.
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

std::string Cp1251ToUtf8(std::string_view bytes);
std::string Cp866ToUtf8(std::string_view bytes);
// Characters without a mapping become `replacement`.
std::string Utf8ToCp1251(std::string_view utf8, char replacement = '?');
std::string Utf8ToCp866(std::string_view utf8, char replacement = '?');

// The device's letter conversion: direction 1 is device (866) to Windows
// (1251) for letters only, any other value the reverse.
uint8_t ConvertDeviceChar(uint8_t c, uint8_t direction);

}  // namespace vorn
