/*
 * Turns one archive table on disk into text grid rows for a viewing request. Open picks the view
 * family from the device kind and medium and checks the serial and channel. It then opens the
 * table read-only, sets an optional date range, builds the family's column set, resolves each
 * column's field index and fills the header row. Decode and Readable then work record by record
 * against that state: Decode makes the cell texts, and Readable answers whether Decode would
 * succeed. Open must come first, because until then the column set is empty.
 */
#include "main/archive/ArchiveViewTable.h"

#include "common/Numbers.h"
#include "main/archive/DeviceFiles.h"

namespace vorn {

// Builds the view's columns in display order. Date always comes first, and Hour follows only for
// hourly tables; the family decides the rest. Width 0 is the default width. For example, a GVRas
// hourly request yields 9 columns with widths {0,25,0,0,120,120,43,43,43}.
std::vector<ArchiveViewTable::Column> ArchiveViewTable::ColumnsOf(TableFamily family,
                                                                  const ArchiveViewRequest& r) {
  // shortPrefix only changes the volume headers, for example "VP(т.м3)" instead of "VP(тыс.м3)".
  // Families whose headers do not concatenate prefix ignore it.
  const std::string prefix = r.shortPrefix ? "т." : "тыс.";
  const ArchiveChannelInfo& u = r.info;
  const Column np{"НП(час)", 0, Cell::Hours, "NPIT"};
  const Column nd{"НД(час)", 0, Cell::Hours, "NDAT"};
  const Column nu{"НУ(час)", 0, Cell::Hours, "VIZD"};
  // Takes its argument by value, so np, nd and nu keep width 0 for the families that use them
  // unchanged.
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
    case TableFamily::C3H8:
      // Same fields as GVRas (VP, VC), but the headers carry the units without the thousands
      // prefix.
      c.insert(c.end(), {{"P(МПа)", 0, Cell::Pressure, "P"},
                         {"T(гр.С)", 0, Cell::Temperature, "T"},
                         {"Q(" + u.flowUnit + ")", 120, Cell::Quantity, "VP"},
                         {"Qм(" + u.stdFlowUnit + ")", 120, Cell::Quantity, "VC"},
                         np,
                         nd,
                         nu});
      break;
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
      // Liquid columns depend on the channel's sensors, and the order is always P, V, T. With
      // neither sensor only V sits between the date and the hour columns.
      if (u.liquidPressure) c.push_back({"P(МПа)", 0, Cell::Pressure, "P"});
      c.push_back({"V(" + prefix + "м3)", 120, Cell::Quantity, "V"});
      if (u.liquidTemperature) c.push_back({"T(гр.С)", 0, Cell::Temperature, "T"});
      c.insert(c.end(), {np, nd, nu});
      break;
  }
  return c;
}

// On any failure head becomes the dash grid, and the object's previous table, query and columns
// are only replaced on the paths that reach them.
bool ArchiveViewTable::Open(const ArchiveViewRequest& r, ArchiveGrid& head) {
  std::optional<ViewFamily> vf = ArchiveView::FamilyOf(r.deviceKind, r.info.medium);
  // An unknown kind/medium pair gets NoFamily with an empty message, because there is no family
  // error number to report.
  if (!vf) {
    head = ArchiveView::Dashes();
    head.status = ArchiveViewStatus::NoFamily;
    return false;
  }
  // Captures vf by reference. It is only called after the check above, so the dereference always
  // has a family.
  auto noTable = [&] {
    head = ArchiveView::Dashes();
    head.status = ArchiveViewStatus::NoTable;
    head.message = "Ошибка" + std::to_string(vf->errorNumber) +
                   ": Нет архивных данных для прибора " + r.imageSerial;
    return false;
  };
  // The serial and channel are checked before any path is built, so a serial such as "../12345"
  // never reaches the file system and reports NoTable.
  if (!IsValidSerial(r.serial) || r.channel < 1 || r.channel > 4) return noTable();
  const auto path =
      ArchiveTablePath(DeviceTableDir(r.dataDir, r.serial), r.serial, r.channel, r.period);
  // Reset before opening so that a second Open on the same object starts from a fresh table and
  // query.
  table_ = DbfTable();
  if (!table_.Open(path.string(), DbfOpenMode::ReadOnly).ok()) return noTable();

  query_ = DbfQuery();
  if (r.rangeFilter) {
    // Both bounds are cut to dates. A begin of 8 March 18:00 still admits records dated 8 March,
    // and an end of 9 March 06:00 admits 9 March.
    query_.WhereBetween("DT", DbfValue::DateOf(DateOf(r.begin)), DbfValue::DateOf(DateOf(r.end)));
  }
  family_ = vf->family;
  columns_ = ColumnsOf(family_, r);
  for (Column& c : columns_) {
    // A field the table lacks leaves index at -1. That is what later makes CellText fail and marks
    // the table as foreign.
    if (c.field) c.index = table_.FieldIndex(c.field);
  }
  // Looked up on its own because every Quantity cell needs the record's NPIT, whichever column is
  // being shown.
  npit_ = table_.FieldIndex("NPIT");
  // Header is one row whose cells and widths run in step with columns_.
  head = ArchiveGrid();
  head.cells.emplace_back();
  for (const Column& c : columns_) {
    head.cells[0].push_back(c.header);
    head.widths.push_back(c.width);
  }
  return true;
}

namespace {

// A number field as the grids show it: a blank field is 0; a field that is
// missing or holds no number is a foreign table.
std::optional<double> NumberAt(const DbfRecord& rec, int field) {
  // Field absent from the table: foreign.
  if (field < 0) return std::nullopt;
  // A blank numeric field reads as zero rather than as a failure.
  if (rec.IsBlank(field)) return 0.0;
  return rec.GetNumber(field);
}

}  // namespace

// Returns false only when the record cannot supply the column's value. It writes text only on
// success, apart from the Empty case.
bool ArchiveViewTable::CellText(const Column& col, const DbfRecord& rec, std::string& text) const {
  switch (col.cell) {
    case Cell::Empty:
      text.clear();
      return true;
    case Cell::Date: {
      if (col.index < 0) return false;
      if (rec.IsBlank(col.index)) {
        // Blank dates still format, using FormatDate's zero date, so they never fail.
        text = FormatDate(0);
        return true;
      }
      std::optional<TDateTime> d = rec.GetDateTime(col.index);
      if (!d) return false;
      text = FormatDate(*d);
      return true;
    }
    default:
      break;
  }
  std::optional<double> v = NumberAt(rec, col.index);
  if (!v) return false;
  switch (col.cell) {
    case Cell::Hour:
      // Rounds half to even before printing as an integer, so 4.5 prints "4" and 5.5 prints "6".
      text = std::to_string(static_cast<long long>(RoundHalfEven(*v)));
      return true;
    case Cell::Pressure:
      text = ArchiveView::PressureText(family_, *v);
      return true;
    case Cell::HeatPressure:
      text = ArchiveView::HeatPressureText(*v);
      return true;
    case Cell::Temperature:
      text = ArchiveView::TemperatureText(family_, *v);
      return true;
    case Cell::Hours:
      text = ArchiveView::HoursText(*v);
      return true;
    case Cell::Quantity: {
      // The quantity's text depends on the same record's power-off hours. A table without NPIT
      // fails every Quantity cell even when the quantity field itself exists.
      std::optional<double> npit = NumberAt(rec, npit_);
      if (!npit) return false;
      text = ArchiveView::QuantityText(family_, *v, *npit);
      return true;
    }
    default:
      text.clear();
      return true;
  }
}

// Must make the same accept/reject decisions as CellText without building strings. If the two
// drift apart, Readable no longer predicts Decode.
bool ArchiveViewTable::CellReadable(const Column& col, const DbfRecord& rec) const {
  switch (col.cell) {
    case Cell::Empty:
      return true;
    case Cell::Date:
      // The optional from GetDateTime converts to bool, so an unreadable date fails while a blank
      // one passes.
      return col.index >= 0 && (rec.IsBlank(col.index) || rec.GetDateTime(col.index));
    case Cell::Quantity:
      if (!NumberAt(rec, npit_)) return false;
      break;
    default:
      break;
  }
  return NumberAt(rec, col.index).has_value();
}

bool ArchiveViewTable::Decode(const DbfRecord& rec, std::vector<std::string>& cells) const {
  // Resized and cleared first, so every cell after a failing column stays blank even when the
  // vector is reused from an earlier row.
  cells.resize(columns_.size());
  for (std::string& c : cells) c.clear();
  for (size_t col = 0; col < columns_.size(); ++col) {
    if (!CellText(columns_[col], rec, cells[col])) {
      // Leaves the failing cell empty whatever CellText did to it.
      cells[col].clear();
      return false;
    }
  }
  return true;
}

// Stops at the first column that Decode would fail on.
bool ArchiveViewTable::Readable(const DbfRecord& rec) const {
  for (const Column& c : columns_) {
    if (!CellReadable(c, rec)) return false;
  }
  return true;
}

}  // namespace vorn
