/*
 * Decodes a current-values record into one channel's named parameters. It also holds the fixed
 * tables the monitor uses around them: medium letters, channel titles, value formats, window
 * lengths and status texts. Fill picks the layout by medium, five parameters for gas and six for
 * steam. Each raw reading passes through Set, which scales it or marks it invalid.
 */
#include "main/monitor/MonitorChannelState.h"

#include <cmath>

#include "common/Bytes.h"
#include "common/Numbers.h"

namespace vorn {

namespace {

constexpr double kKgfToMpa = 0.0980665;

// A reading flagged as no-value or not finite becomes 0 with state 'B', so charts and tables still
// get a number. Otherwise Value = raw × scale + shift and the state is 'G'.
void Set(MonitorParam& p, const char* name, const std::string& unit, float raw, double scale = 1.0,
         double shift = 0.0) {
  p.Name = name;
  p.Unit = unit;
  if (IsNoValue(raw) || !std::isfinite(raw)) {
    p.Value = 0;
    p.State = 'B';
  } else {
    p.Value = raw * scale + shift;
    p.State = 'G';
  }
}

}  // namespace

// The chosen window survives a reset; every other field returns to its default.
void MonitorChannelState::Reset() {
  const double window = kDefaultWindow;
  *this = MonitorChannelState{};
  Window = window;
}

bool MonitorChannelState::KnownMedium(char m) {
  return m == 'A' || m == 'B' || m == 'D' || m == 'H' || m == 'P' || m == 'Q' || m == 'S' ||
         m == 'V';
}

bool MonitorChannelState::GasMedium(char m) {
  return m == 'A' || m == 'B' || m == 'D' || m == 'P' || m == 'V';
}

std::string MonitorChannelState::ChannelTitle(char medium) {
  switch (medium) {
    case 'V':
      return "(ГАЗ (С РАСХОДОМЕРОМ))";
    case 'D':
      return "(ГАЗ (СУ))";
    case 'S':
      return "(ПАР (СУ))";
    case 'Q':
      return "(ПАР (С РАСХОДОМЕРОМ))";
    case 'A':
      return "(ВОЗДУХ (СУ)";
    case 'B':
      return "(ВОЗДУХ (С РАСХОДОМЕРОМ))";
    case 'P':
      return "(Сжиженый пропан)";
    default:
      return "";
  }
}

bool MonitorChannelState::Fill(const CurrentValuesRecord& r, char medium,
                               const std::string& flowUnit, const std::string& stdFlowUnit,
                               TDateTime time) {
  // Rejected media, including the known 'H', leave the whole state untouched.
  if (!GasMedium(medium) && !SteamMedium(medium)) return false;
  Medium = medium;
  Title = ChannelTitle(medium);
  Time = time;
  StateLetter = r.Bytes[5];
  StateFlags = r.Bytes[6];
  auto& s = Params;
  // The shift of -273.15 turns the kelvin temperature into degrees Celsius.
  Set(s[0], "T", "град.C", r.Temperature(), 1.0, -273.15);
  Set(s[1], "P", "МПа", r.Pressure(), kKgfToMpa);
  // For orifice media 'D' and 'A', both the differential pressure and Vc are read from Offset27.
  const bool orifice = medium == 'D' || medium == 'A';
  if (GasMedium(medium)) {
    if (orifice) {
      Set(s[2], "Рдиф.", "КПа", r.Offset27(), 98.066);
    } else {
      Set(s[2], "Qp", flowUnit + "/час", r.Offset23());
    }
    Set(s[3], "Qc", stdFlowUnit + "/час", r.FlowReduced());
    Set(s[4], "Vc", "м3", orifice ? r.Offset27() : r.TotalVolume());
    ParamCount = 5;
  } else {
    Set(s[2], "Vk", "куб/ч", r.CondensateFlow());
    Set(s[3], "M", "т/час", r.FlowReduced());
    Set(s[4], "Q", "ГКал/ч", r.Offset23());
    if (medium == 'S') {
      Set(s[5], "Рдиф.", "кпа", r.Offset27(), 98.0664952);
    } else {
      Set(s[5], "Qp", flowUnit + "/час", r.Offset27());
    }
    ParamCount = 6;
  }
  return true;
}

std::string MonitorChannelState::ValueText(const MonitorParam& p) {
  if (p.Name == "Vc") return "";
  if (p.Name == "T") return FormatFixed(p.Value, 2);
  if (p.Name == "P") return FormatFixed(p.Value, 5);
  return FormatFixed(p.Value, 4);
}

// kMinute is one minute in days. Index 2, like any index outside 0..4, falls to 60 minutes.
double MonitorChannelState::WindowOfIndex(int index) {
  constexpr double kMinute = 1.0 / (24 * 60);
  switch (index) {
    case 0:
      return 10 * kMinute;
    case 1:
      return 30 * kMinute;
    case 3:
      return 240 * kMinute;
    case 4:
      return 480 * kMinute;
    default:
      return 60 * kMinute;
  }
}

// Flags 0x00 pass both tests and end as НИП, 0x40 gives НК, 0x20 gives НИП, and any other flags
// keep НД. Letters other than 'Q' and 'D' give no text.
std::string TrendStatusText(uint8_t letter, uint8_t flags) {
  if (letter == 'Q') return "НУ";
  if (letter != 'D') return "";
  std::string text = "НД";
  if (flags == 0x00 || flags == 0x40) text = "НК";
  if (flags == 0x00 || flags == 0x20) text = "НИП";
  return text;
}

bool PlausibleRecord(const CurrentValuesRecord& record) {
  const float t = record.Temperature();
  return std::isfinite(t) && !IsNoValue(t) && t > 100.0f && t < 1300.0f;
}

}  // namespace vorn
