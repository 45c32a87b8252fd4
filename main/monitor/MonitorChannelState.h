#pragma once
// What the live monitor and the trend viewer know of one channel: its
// medium, title, the time of its last record and up to seven named values
// decoded from a current-values record.
#include <array>
#include <cstdint>
#include <string>

#include "common/DateTime.h"
#include "main/link/CurrentValuesRecord.h"

namespace vorn {

struct MonitorParam {
  double Value = 0;
  std::string Name;   // "T", "P", "Qp", "Рдиф.", "Qc", "Vc", "Vk", "M", "Q"
  uint8_t Shown = 1;  // drawn on the chart
  std::string Unit;
  char State = 'N';  // 'N' none yet, 'G' good, 'B' invalid
};

struct MonitorChannelState {
  static constexpr int kSlots = 7;
  static constexpr double kDefaultWindow = 10.0 / (24 * 60);  // days

  char Medium = ' ';  // a space: no record seen
  std::string Title;
  TDateTime Time = 0;
  int ParamCount = 0;
  uint8_t StateLetter = 0;  // byte 5 of the last record
  uint8_t StateFlags = 0;   // byte 6
  double Window = kDefaultWindow;
  double MaxX = 0, MinX = 0;  // of the chart's first series
  std::array<MonitorParam, kSlots> Params{};

  void Reset();
  // Decodes the record for a known medium; false (state left alone) for a
  // medium the monitor has no values for.
  bool Fill(const CurrentValuesRecord& record, char medium, const std::string& flowUnit,
            const std::string& stdFlowUnit, TDateTime time);

  static bool KnownMedium(char medium);  // 'A','B','D','H','P','Q','S','V'
  static bool SteamMedium(char medium) { return medium == 'S' || medium == 'Q'; }
  static bool GasMedium(char medium);  // 'A','B','D','P','V'
  static std::string ChannelTitle(char medium);
  // The value as series titles and tables write it ("Vc" has none).
  static std::string ValueText(const MonitorParam& p);
  // Time-window selector entry (0..4) in days; any other index one hour.
  static double WindowOfIndex(int index);
};

// The "НС" column of the trend table from the record's status bytes.
std::string TrendStatusText(uint8_t stateLetter, uint8_t flags);

// The temperature test every record passes before it is written or shown:
// a finite value above 100 K and below 1300 K.
bool PlausibleRecord(const CurrentValuesRecord& record);

}  // namespace vorn
