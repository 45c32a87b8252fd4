#pragma once
// Text encodings a dBase file may be written in. Our own files use 1251.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

enum class DbfCodePage { Cp1251, Cp866, Cp437 };

// Language driver byte (header offset 29) -> code page; nullopt when the
// byte names none we know (0 included).
std::optional<DbfCodePage> DbfCodePageFromDriver(uint8_t driver);
uint8_t DbfDriverByte(DbfCodePage cp);
// Content of a ".cpg" file ("1251", "CP866", "ANSI 1251", "OEM 866"...).
std::optional<DbfCodePage> DbfCodePageFromCpg(std::string_view text);

std::string DbfDecodeText(std::string_view bytes, DbfCodePage cp);
// nullopt when a character has no code in the page.
std::optional<std::string> DbfEncodeText(std::string_view utf8, DbfCodePage cp);

}  // namespace vorn
