/*
 * Turns one archive table of a device into text grids. FamilyOf picks the table family from the
 * device kind and the channel medium. ColumnsOf turns the family and the request into one header,
 * width and source field per column. Stream opens the table read-only, filters it by DT range,
 * turns each record's columns into text through CellText and the static value rules, and hands
 * each row to a callback. Build collects those rows into one grid. A missing field or a value that
 * cannot be decoded marks the table foreign, and every later row comes out blank.
 */
#include "main/archive/ArchiveView.h"

#include "common/Numbers.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/DevImage.h"

namespace vorn {

namespace {

// How a column's field becomes text; Empty gives a blank cell and reads no field.
enum class Cell { Date, Hour, Pressure, HeatPressure, Temperature, Quantity, Hours, Empty };

// width 0 means the grid's default width; field is the DBF field read, and is nullptr only for
// Empty.
struct Column {
  std::string header;
  int width = 0;
  Cell cell = Cell::Empty;
  const char* field = nullptr;
};

// Date always comes first and Hour only for hourly tables; the family decides the rest. Example:
// hourly GVRas gives 9 columns (Дата, Час, P, T, VP, VC, НП, НД, НУ).
std::vector<Column> ColumnsOf(TableFamily family, const ArchiveViewRequest& r) {
  const std::string prefix = r.shortPrefix ? "т." : "тыс.";
  const ArchiveChannelInfo& u = r.info;
  const Column np{"НП(час)", 0, Cell::Hours, "NPIT"};
  const Column nd{"НД(час)", 0, Cell::Hours, "NDAT"};
  const Column nu{"НУ(час)", 0, Cell::Hours, "VIZD"};
  // Returns a copy with width 43; only GVRas and Par narrow their three hour-count columns.
  auto narrow = [](Column c) {
    c.width = 43;
    return c;
  };
  std::vector<Column> c{{"Дата", 0, Cell::Date, "DT"}};
  if (r.period == ArchivePeriod::Hourly) c.push_back({"Час", 25, Cell::Hour, "H"});
  switch (family) {
    case TableFamily::GVRas:
      c.insert(c.end(), {{"P(МПа)", 0, Cell::Pressure, "P"},
                         {"T(гр.С)", 0, Cell::Temperature, "T"},
                         {"VP(" + prefix + u.flowUnit + ")", 120, Cell::Quantity, "VP"},
                         {"VC(" + prefix + u.stdFlowUnit + ")", 120, Cell::Quantity, "VC"},
                         narrow(np),
                         narrow(nd),
                         narrow(nu)});
      break;
    // C3H8 reads the same VP and VC fields as GVRas, but under Q captions with no thousands
    // prefix.
    case TableFamily::C3H8:
      c.insert(c.end(), {{"P(МПа)", 0, Cell::Pressure, "P"},
                         {"T(гр.С)", 0, Cell::Temperature, "T"},
                         {"Q(" + u.flowUnit + ")", 120, Cell::Quantity, "VP"},
                         {"Qм(" + u.stdFlowUnit + ")", 120, Cell::Quantity, "VC"},
                         np,
                         nd,
                         nu});
      break;
    // The trailing Empty column gives GVSU as many columns as GVRas: 9 when hourly.
    case TableFamily::GVSU:
      c.insert(c.end(), {{"P(МПа)", 0, Cell::Pressure, "P"},
                         {"T(гр.С)", 0, Cell::Temperature, "T"},
                         {"VC(" + prefix + u.stdFlowUnit + ")", 120, Cell::Quantity, "VC"},
                         np,
                         nd,
                         nu,
                         {"", 0, Cell::Empty, nullptr}});
      break;
    case TableFamily::Par:
      c.insert(c.end(), {{"P(МПа)", 0, Cell::Pressure, "P"},
                         {"T(гр.С)", 0, Cell::Temperature, "T"},
                         {"Tx(гр.С)", 0, Cell::Temperature, "TX"},
                         {"M(Т)", 0, Cell::Quantity, "M"},
                         {"VK(т.м3)", 0, Cell::Quantity, "VK"},
                         {"Q(ГКал)", 0, Cell::Quantity, "Q"},
                         narrow(np),
                         narrow(nd),
                         narrow(nu)});
      break;
    case TableFamily::Heat:
      c.insert(c.end(), {{"P1(МПа)", 0, Cell::HeatPressure, "P1"},
                         {"T1(гр.С)", 43, Cell::Temperature, "T1"},
                         {"M1(Т)", 0, Cell::Quantity, "M1"},
                         {"P2(МПа)", 0, Cell::HeatPressure, "P2"},
                         {"T2(гр.С)", 43, Cell::Temperature, "T2"},
                         {"M2(Т)", 0, Cell::Quantity, "M2"},
                         {"Q(ГКал)", 0, Cell::Quantity, "Q"},
                         np,
                         nd,
                         nu});
      break;
    case TableFamily::Fluid:
      // Pressure and temperature columns appear only when the channel has those sensors, so an
      // hourly Fluid grid has 6 to 8 columns.
      if (u.liquidPressure) c.push_back({"P(МПа)", 0, Cell::Pressure, "P"});
      c.push_back({"V(" + prefix + "м3)", 120, Cell::Quantity, "V"});
      if (u.liquidTemperature) c.push_back({"T(гр.С)", 0, Cell::Temperature, "T"});
      c.insert(c.end(), {np, nd, nu});
      break;
  }
  return c;
}

// A number field as the grids show it: a blank field is 0;
// a field that is missing or holds no number is a foreign table.
std::optional<double> NumberOf(const DbfRecord& rec, const char* field) {
  const int i = rec.FieldIndex(field);
  if (i < 0) return std::nullopt;
  if (rec.IsBlank(i)) return 0.0;
  return rec.GetNumber(i);
}

// nullopt means a foreign table. Empty and Date are handled before any number is read, so the date
// field is never parsed as a number. A blank date shows as FormatDate(0).
std::optional<std::string> CellText(TableFamily family, const Column& col, const DbfRecord& rec) {
  switch (col.cell) {
    case Cell::Empty:
      return std::string();
    case Cell::Date: {
      const int i = rec.FieldIndex(col.field);
      if (i < 0) return std::nullopt;
      if (rec.IsBlank(i)) return FormatDate(0);
      std::optional<TDateTime> d = rec.GetDateTime(i);
      if (!d) return std::nullopt;
      return FormatDate(*d);
    }
    default:
      break;
  }
  std::optional<double> v = NumberOf(rec, col.field);
  if (!v) return std::nullopt;
  switch (col.cell) {
    case Cell::Hour:
      // Rounded half to even: 13.5 shows 14 and 12.5 shows 12.
      return std::to_string(static_cast<long long>(RoundHalfEven(*v)));
    case Cell::Pressure:
      return ArchiveView::PressureText(family, *v);
    case Cell::HeatPressure:
      return ArchiveView::HeatPressureText(*v);
    case Cell::Temperature:
      return ArchiveView::TemperatureText(family, *v);
    case Cell::Hours:
      return ArchiveView::HoursText(*v);
    // A quantity also needs the record's NPIT to detect power-off periods, so a table without NPIT
    // is foreign even in a quantity column.
    case Cell::Quantity: {
      std::optional<double> npit = NumberOf(rec, "NPIT");
      if (!npit) return std::nullopt;
      return ArchiveView::QuantityText(family, *v, *npit);
    }
    default:
      return std::string();
  }
}

}  // namespace

ArchiveGrid ArchiveView::Dashes() {
  ArchiveGrid g;
  g.cells = {{"-", "-"}, {"-", "-"}};
  g.widths = {0, 0};
  return g;
}

// For a heat device, every medium other than 'L' (unknown media included) reads through Heat.
// errorNumber is quoted in the no-table message; for example, gas 'V' gives "Ошибка33".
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
  // For a heat device the medium is ignored, and only channel 1 gets a caption.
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
  // Byte 3 is read as the pressure sensor code and byte 5 as the temperature sensor code.
  const uint8_t pressure = rec.Byte(3), temperature = rec.Byte(5);
  info.liquidPressure = pressure == 'I' || pressure == 'J';
  info.liquidTemperature = temperature >= '1' && temperature <= '8';
  return info;
}

// NPIT is in tenths of an hour. 10 is one hour, 240 is 24 hours, and 6720, 6960, 7200 and 7440 are
// 28 to 31 days (for example, 28×24×10). Rounding comes first, so 239.6 also counts.
bool ArchiveView::IsPowerOffPeriod(double npit) {
  const double n = RoundHalfEven(npit);
  for (double whole : {10.0, 240.0, 6720.0, 6960.0, 7200.0, 7440.0}) {
    if (n == whole) return true;
  }
  return false;
}

std::string ArchiveView::PressureText(TableFamily family, double stored) {
  // Negative values are always missing; Par also treats 0 as missing, while the other families
  // show it.
  const bool shown = family == TableFamily::Par ? stored > 0 : stored >= 0;
  return shown ? FloatToStr(stored) : kMissing;
}

std::string ArchiveView::HeatPressureText(double stored) {
  // Values above 65000 or exactly 0 are missing; otherwise the value is divided by 1000, so 1234
  // shows 1.234.
  if (stored > 65000 || stored == 0) return kMissing;
  return FloatToStr(stored / 1000);
}

std::string ArchiveView::TemperatureText(TableFamily family, double stored) {
  long double offset = 273.2L;
  if (family == TableFamily::GVRas) offset = 273.1L;
  if (family == TableFamily::GVSU) offset = 273.15L;
  // The offset differs by family: 2932 shows 20.1 for GVRas and 20 for Par. Par hides values of 0
  // or below; the others hide only exactly 0.
  const bool shown = family == TableFamily::Par ? stored > 0 : stored != 0;
  if (!shown) return kMissing;
  // Tenths of a kelvin; computed in extended precision as the device
  // software's own tools do, so 2932 shows 20.05 and not 20.0500000000001.
  return FloatToStr(static_cast<double>(static_cast<long double>(stored) * 0.1L - offset));
}

std::string ArchiveView::QuantityText(TableFamily family, double stored, double npit) {
  // Negative values and power-off periods are missing. GVRas rounds to four decimals, so 12.345678
  // shows 12.3457, and positive values below 0.0001 show "0".
  if (stored < 0 || IsPowerOffPeriod(npit)) return kMissing;
  if (family == TableFamily::GVRas) {
    if (stored > 0 && stored < 0.0001) return "0";
    return FloatToStr(RoundDecimals(stored, 4));
  }
  return FloatToStr(stored);
}

std::string ArchiveView::HoursText(double tenths) {
  // Example: 245 tenths shows 24.5.
  return FloatToStr(static_cast<double>(static_cast<long double>(tenths) * 0.1L));
}

// No family gives Dashes with no message. A bad serial, a channel outside 1..4, or a table that
// will not open gives Dashes and the numbered no-data message. The serial is checked before any
// path is built from it.
ArchiveStreamStats ArchiveView::Stream(const ArchiveViewRequest& r, ArchiveGrid& head,
                                       const std::function<bool(std::vector<std::string>&)>& row) {
  ArchiveStreamStats stats;
  std::optional<ViewFamily> vf = FamilyOf(r.deviceKind, r.info.medium);
  if (!vf) {
    head = Dashes();
    head.status = ArchiveViewStatus::NoFamily;
    return stats;
  }
  auto noTable = [&] {
    head = Dashes();
    head.status = ArchiveViewStatus::NoTable;
    head.message = "Ошибка" + std::to_string(vf->errorNumber) +
                   ": Нет архивных данных для прибора " + r.imageSerial;
    return stats;
  };
  if (!IsValidSerial(r.serial) || r.channel < 1 || r.channel > 4) {
    return noTable();
  }
  const auto path =
      ArchiveTablePath(DeviceTableDir(r.dataDir, r.serial), r.serial, r.channel, r.period);
  DbfTable table;
  if (!table.Open(path.string(), DbfOpenMode::ReadOnly).ok()) return noTable();

  DbfQuery query;
  if (r.rangeFilter) {
    // Only the day parts are compared, so every record on the end day is included.
    query.WhereBetween("DT", DbfValue::DateOf(DateOf(r.begin)), DbfValue::DateOf(DateOf(r.end)));
  }
  // Resets the caller's grid, so nothing from an earlier use stays in it.
  head = ArchiveGrid();
  const std::vector<Column> columns = ColumnsOf(vf->family, r);
  head.cells.emplace_back();
  for (const Column& c : columns) {
    head.cells[0].push_back(c.header);
    head.widths.push_back(c.width);
  }
  auto foreign = [&] {
    head.status = ArchiveViewStatus::ForeignTable;
    head.message = kForeignText;
  };
  // One vector is reused for every row and cleared each time, so rows after a failure come out
  // blank and the failing row keeps only the cells before the bad one.
  std::vector<std::string> cells(columns.size());
  bool failed = false, stopped = false;
  const DbfStatus st = table.ForEachRow(query, [&](const DbfRecord& rec) {
    ++stats.rows;
    for (std::string& c : cells) c.clear();
    // After a failure, later rows are counted in rows but not in decoded, and they are still
    // handed to the callback.
    if (!failed) {
      ++stats.decoded;
      for (size_t col = 0; col < columns.size(); ++col) {
        std::optional<std::string> text = CellText(vf->family, columns[col], rec);
        if (!text) {
          failed = true;
          break;
        }
        cells[col] = std::move(*text);
      }
    }
    // Returning false from row ends ForEachRow after the current row.
    if (!row(cells)) stopped = true;
    return !stopped;
  });
  // A query that cannot run on this table (no DT field, DT not a date) is a
  // foreign table with no rows.
  if (!st.ok() || failed) foreign();
  // When the query itself failed, the counts are zeroed, so the caller sees no rows even if some
  // were already handed out.
  if (!st.ok() && !failed) stats = {};
  return stats;
}

ArchiveGrid ArchiveView::Build(const ArchiveViewRequest& r) {
  ArchiveGrid g;
  // Each row is copied, because Stream reuses its cell vector.
  const ArchiveStreamStats stats = Stream(r, g, [&g](std::vector<std::string>& cells) {
    g.cells.push_back(cells);
    return true;
  });
  // A table the query could not read shows its header only.
  if (g.status == ArchiveViewStatus::ForeignTable && stats.rows == 0) g.cells.resize(1);
  return g;
}

}  // namespace vorn
