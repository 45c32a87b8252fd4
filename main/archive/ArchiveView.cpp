#include "main/archive/ArchiveView.h"

#include "common/Numbers.h"
#include "main/archive/ArchiveViewTable.h"
#include "main/device/DevImage.h"

namespace vorn {

ArchiveGrid ArchiveView::Dashes() {
  ArchiveGrid g;
  g.cells = {{"-", "-"}, {"-", "-"}};
  g.widths = {0, 0};
  return g;
}

std::optional<ViewFamily> ArchiveView::FamilyOf(DeviceKind deviceKind, char medium) {
  if (deviceKind == DeviceKind::Heat) {
    if (medium == 'L') return ViewFamily{TableFamily::Fluid, 35};
    return ViewFamily{TableFamily::Heat, 34};
  }
  switch (medium) {
    case 'A':
    case 'D':
      return ViewFamily{TableFamily::GVSU, 31};
    case 'B':
    case 'V':
      return ViewFamily{TableFamily::GVRas, 33};
    case 'S':
    case 'Q':
      return ViewFamily{TableFamily::Par, 32};
    case 'L':
      return ViewFamily{TableFamily::Fluid, 35};
    case 'P':
      return ViewFamily{TableFamily::C3H8, 33};
    default:
      return std::nullopt;
  }
}

std::string ArchiveView::MediumCaption(char medium) {
  switch (medium) {
    case 'A':
      return "(ВОЗДУХ (СУ)";
    case 'B':
      return "(ВОЗДУХ (С РАСХОДОМЕРОМ))";
    case 'D':
      return "(ГАЗ (СУ))";
    case 'V':
      return "(ГАЗ (С РАСХОДОМЕРОМ))";
    case 'S':
      return "(ПАР (СУ))";
    case 'Q':
      return "(ПАР (С РАСХОДОМЕРОМ))";
    case 'L':
      return "(ЖИДКОСТЬ)";
    case 'P':
      return "(Сжиженый пропан)";
    default:
      return "";
  }
}

std::string ArchiveView::TabCaption(DeviceKind deviceKind, int channel, char medium) {
  const std::string base = "Канал " + std::to_string(channel);
  if (deviceKind == DeviceKind::Heat) return channel == 1 ? base + "(ТЕПЛО (СУ))" : base;
  return base + MediumCaption(medium);
}

std::string ArchiveView::MonitorCaption(char medium) {
  switch (medium) {
    case 'A':
      return " (ВОЗДУХ (СУ)";
    case 'B':
      return " (ВОЗДУХ (С РАСХОДОМЕРОМ))";
    case 'D':
      return " (ГАЗ (СУ))";
    case 'P':
      return " (Сжиженый пропан))";
    case 'Q':
      return " (ПАР (С РАСХОДОМЕРОМ))";
    case 'S':
      return " (ПАР (СУ))";
    case 'V':
      return " (ГАЗ (С РАСХОДОМЕРОМ))";
    default:
      return " ";
  }
}

ArchiveChannelInfo ArchiveView::ChannelInfo(const DevImage& image, int channel) {
  ArchiveChannelInfo info;
  info.medium = static_cast<char>(image.MediumOf(channel));
  info.flowUnit = image.FlowUnitText();
  info.stdFlowUnit = image.StdFlowUnitText();
  const TChannelRecord rec = image.ChannelRecordOf(channel);
  const uint8_t pressure = rec.Byte(3), temperature = rec.Byte(5);
  info.liquidPressure = pressure == 'I' || pressure == 'J';
  info.liquidTemperature = temperature >= '1' && temperature <= '8';
  return info;
}

bool ArchiveView::IsPowerOffPeriod(double npit) {
  const double n = RoundHalfEven(npit);
  for (double whole : {10.0, 240.0, 6720.0, 6960.0, 7200.0, 7440.0}) {
    if (n == whole) return true;
  }
  return false;
}

std::string ArchiveView::PressureText(TableFamily family, double stored) {
  const bool shown = family == TableFamily::Par ? stored > 0 : stored >= 0;
  return shown ? FloatToStr(stored) : kMissing;
}

std::string ArchiveView::HeatPressureText(double stored) {
  if (stored > 65000 || stored == 0) return kMissing;
  return FloatToStr(stored / 1000);
}

std::string ArchiveView::TemperatureText(TableFamily family, double stored) {
  long double offset = 273.2L;
  if (family == TableFamily::GVRas) offset = 273.1L;
  if (family == TableFamily::GVSU) offset = 273.15L;
  const bool shown = family == TableFamily::Par ? stored > 0 : stored != 0;
  if (!shown) return kMissing;
  // Tenths of a kelvin; computed in extended precision as the device
  // software's own tools do, so 2932 shows 20.05 and not 20.0500000000001.
  return FloatToStr(static_cast<double>(static_cast<long double>(stored) * 0.1L - offset));
}

std::string ArchiveView::QuantityText(TableFamily family, double stored, double npit) {
  if (stored < 0 || IsPowerOffPeriod(npit)) return kMissing;
  if (family == TableFamily::GVRas) {
    if (stored > 0 && stored < 0.0001) return "0";
    return FloatToStr(RoundDecimals(stored, 4));
  }
  return FloatToStr(stored);
}

std::string ArchiveView::HoursText(double tenths) {
  return FloatToStr(static_cast<double>(static_cast<long double>(tenths) * 0.1L));
}

ArchiveStreamStats ArchiveView::Stream(const ArchiveViewRequest& r, ArchiveGrid& head,
                                       const std::function<bool(std::vector<std::string>&)>& row) {
  ArchiveStreamStats stats;
  ArchiveViewTable view;
  if (!view.Open(r, head)) return stats;
  auto foreign = [&] {
    head.status = ArchiveViewStatus::ForeignTable;
    head.message = kForeignText;
  };
  std::vector<std::string> cells(view.Columns());
  bool failed = false, stopped = false;
  const DbfStatus st = view.Table().ForEachRow(view.Query(), [&](const DbfRecord& rec) {
    ++stats.rows;
    if (!failed) {
      ++stats.decoded;
      failed = !view.Decode(rec, cells);
    } else {
      cells.assign(view.Columns(), std::string());
    }
    if (!row(cells)) stopped = true;
    return !stopped;
  });
  // A query that cannot run on this table (no DT field, DT not a date) is a
  // foreign table with no rows.
  if (!st.ok() || failed) foreign();
  if (!st.ok() && !failed) stats = {};
  return stats;
}

ArchiveGrid ArchiveView::Build(const ArchiveViewRequest& r) {
  ArchiveGrid g;
  const ArchiveStreamStats stats = Stream(r, g, [&g](std::vector<std::string>& cells) {
    g.cells.push_back(cells);
    return true;
  });
  // A table the query could not read shows its header only.
  if (g.status == ArchiveViewStatus::ForeignTable && stats.rows == 0) g.cells.resize(1);
  return g;
}

}  // namespace vorn
