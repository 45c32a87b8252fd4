/*
 * Builds the pair of grid columns for one channel of the monitor from a current-values record and
 * the channel's medium letter. A local formatter turns each raw float into a fixed-decimal string
 * after scaling and shifting, or into asterisks when the value is missing. Gas media use one row
 * layout, with time in row 5. Steam media use another, with time in row 7. Any other medium
 * returns false with both columns left empty.
 */
#include "main/monitor/MonitorGrid.h"

#include <cmath>

#include "common/Bytes.h"
#include "common/Numbers.h"
#include "main/monitor/MonitorChannelState.h"

namespace vorn {

namespace {

// A value the record marks as no value, or one that is not finite, becomes "*****". Otherwise the
// result is raw × scale + shift. For example, 293.15 with a shift of -273.15 and 3 decimals gives
// "20.000".
std::string Cell(float raw, int decimals, double scale = 1.0, double shift = 0.0) {
  if (IsNoValue(raw) || !std::isfinite(raw)) return "*****";
  return FormatFixed(raw * scale + shift, decimals);
}

}  // namespace

std::array<std::string, 8> MonitorGridHeader() {
  std::array<std::string, 8> row;
  for (int n = 1; n <= 4; ++n) {
    row[static_cast<size_t>(2 * n - 2)] = "Канал " + std::to_string(n);
    row[static_cast<size_t>(2 * n - 1)] = "Значения";
  }
  return row;
}

bool MonitorGridTexts(const CurrentValuesRecord& r, int channel, char medium,
                      const std::string& flowUnit, const std::string& stdFlowUnit, TDateTime now,
                      MonitorGridColumn& out) {
  // The columns are cleared before the medium check so that a false return leaves both of them
  // empty.
  out = {};
  auto& n = out.Names;
  auto& v = out.Values;
  const std::string ch = std::to_string(channel);
  const bool gas = MonitorChannelState::GasMedium(medium);
  const bool steam = MonitorChannelState::SteamMedium(medium);
  if (!gas && !steam) return false;
  n[1] = "T град.C";
  v[1] = Cell(r.Temperature(), 3, 1.0, -273.15);
  n[2] = "Р МПа";
  // The raw pressure is scaled by 0.0980665, so 2.0 shows as "0.19613" with five decimals.
  v[2] = Cell(r.Pressure(), 5, 0.0980665);
  if (gas) {
    // Media D and A read offset 27 twice. Once as the differential, scaled by 98.066 (0.25 gives
    // "24.517"), and once as the total in row 6, in place of offset 31.
    const bool orifice = medium == 'D' || medium == 'A';
    n[0] = "Канал " + ch + " Газ " + (orifice ? "СУ" : "Рас.");
    if (orifice) {
      n[3] = "Рдиф. КПа";
      v[3] = Cell(r.Offset27(), 3, 98.066);
    } else {
      n[3] = "Qp " + flowUnit + "/час";
      v[3] = Cell(r.Offset23(), 3);
    }
    n[4] = "Qc " + stdFlowUnit + "/час";
    v[4] = Cell(r.FlowReduced(), 3);
    n[5] = "Время";
    v[5] = FormatTime(now);
    n[6] = "Vc итог м3";
    v[6] = Cell(orifice ? r.Offset27() : r.TotalVolume(), 3);
  } else {
    // No space comes before the suffix, so the titles read "ПарРас." for Q and "ПарСУ" for every
    // other steam medium.
    n[0] = "Канал " + ch + " Пар" + (medium == 'Q' ? "Рас." : "СУ");
    n[3] = "Vk куб/ч";
    v[3] = Cell(r.CondensateFlow(), 3);
    n[4] = "M т/час";
    v[4] = Cell(r.FlowReduced(), 3);
    n[5] = "Q ГКал/ч";
    v[5] = Cell(r.Offset23(), 3);
    if (medium == 'S') {
      n[6] = "Рдиф. кпа";
      // The steam differential keeps six decimals with its own factor: 0.25 gives "24.516624".
      v[6] = Cell(r.Offset27(), 6, 98.0664952);
    } else {
      n[6] = "Qp " + flowUnit + "/час";
      v[6] = Cell(r.Offset27(), 6);
    }
    n[7] = "Время";
    v[7] = FormatTime(now);
  }
  return true;
}

}  // namespace vorn
