#pragma once
// What a channel meters. The settings image keeps it as one letter; the
// letter appears only where the image or a file needs it.
#include <string_view>

namespace vorn {

enum class Medium {
  None,            // channel not configured, or a letter this program does not know
  AirOrifice,      // 'A' "СЖАТЫЙ ВОЗДУХ (СУ)"
  AirFlowmeter,    // 'B' "СЖАТЫЙ ВОЗДУХ (С РАСХОДОМЕРОМ)"
  GasOrifice,      // 'D' "ГАЗ (СУ)"
  HeatOrifice,     // 'H' "ТЕПЛО (СУ)"
  Liquid,          // 'L' "ЖИДКОСТЬ"
  Propane,         // 'P' "Сжиженый пропан"
  SteamFlowmeter,  // 'Q' "ПАР (С РАСХОДОМЕРОМ)"
  SteamOrifice,    // 'S' "ПАР (СУ)"
  OutdoorAir,      // 'T' outdoor air temperature (channel 2 of a heat image)
  GasFlowmeter,    // 'V' "ГАЗ (С РАСХОДОМЕРОМ)"
  ColdWater,       // 'W' "ХОЛОДНАЯ ВОДА"
};

// The image's letter; Medium::None for any other byte.
Medium MediumOfLetter(unsigned char letter);
// The letter the image stores ('\0' for None).
char LetterOf(Medium m);
// The settings description's name of the medium; empty where it has none.
std::string_view MediumName(Medium m);
// A channel of this medium keeps hourly, daily and monthly archives that a
// report can print.
bool HasReportArchives(Medium m);

}  // namespace vorn
