/*
 * A single table ties each medium to its image letter, its name text and whether it keeps report
 * archives. Every lookup is a linear scan of that table, by letter or by medium. A miss gives
 * None, '\0', an empty view or false.
 */
#include "main/device/Medium.h"

#include <array>

namespace vorn {

namespace {

struct MediumRow {
  Medium medium;
  char letter;
  std::string_view name;
  bool reportArchives;
};

// The row count must match the array size of 11. OutdoorAir has an empty name, and OutdoorAir and
// ColdWater are the two media without report archives.
constexpr std::array<MediumRow, 11> kMedia{{
    {Medium::AirOrifice, 'A', "СЖАТЫЙ ВОЗДУХ (СУ)", true},
    {Medium::AirFlowmeter, 'B', "СЖАТЫЙ ВОЗДУХ (С РАСХОДОМЕРОМ)", true},
    {Medium::GasOrifice, 'D', "ГАЗ (СУ)", true},
    {Medium::HeatOrifice, 'H', "ТЕПЛО (СУ)", true},
    {Medium::Liquid, 'L', "ЖИДКОСТЬ", true},
    {Medium::Propane, 'P', "Сжиженый пропан", true},
    {Medium::SteamFlowmeter, 'Q', "ПАР (С РАСХОДОМЕРОМ)", true},
    {Medium::SteamOrifice, 'S', "ПАР (СУ)", true},
    {Medium::OutdoorAir, 'T', "", false},
    {Medium::GasFlowmeter, 'V', "ГАЗ (С РАСХОДОМЕРОМ)", true},
    {Medium::ColdWater, 'W', "ХОЛОДНАЯ ВОДА", false},
}};

// Returns a pointer into the static table, so it stays valid for the whole program. Medium::None
// has no row, so it gets null.
const MediumRow* RowOf(Medium m) {
  for (const MediumRow& r : kMedia) {
    if (r.medium == m) return &r;
  }
  return nullptr;
}

}  // namespace

Medium MediumOfLetter(unsigned char letter) {
  for (const MediumRow& r : kMedia) {
    // Both sides are compared as unsigned char, so image bytes above 0x7F cannot falsely match
    // through sign extension.
    if (static_cast<unsigned char>(r.letter) == letter) return r.medium;
  }
  return Medium::None;
}

char LetterOf(Medium m) {
  const MediumRow* r = RowOf(m);
  return r ? r->letter : '\0';
}

std::string_view MediumName(Medium m) {
  const MediumRow* r = RowOf(m);
  return r ? r->name : std::string_view();
}

bool HasReportArchives(Medium m) {
  const MediumRow* r = RowOf(m);
  return r && r->reportArchives;
}

}  // namespace vorn
