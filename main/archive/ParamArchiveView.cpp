/*
 * Turns the stored rows of the parameter-change table into the five text cells of the list. Build
 * opens the table read-only, reads every record and copies the seven columns named by
 * ParamChange::FieldNames. RowOf decodes them through ParamChange::Decode and composes the date,
 * time, type number, heading and a description chosen by record kind. Rows of unknown kind are
 * dropped, and time-parse problems are collected into messages instead of stopping the list.
 */
#include "main/archive/ParamArchiveView.h"

#include "common/DateTime.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ParamChange.h"
#include "main/archive/ParamRecord.h"

namespace vorn {

namespace {

// True when the text parses as a floating-point number; this tells a real previous value from an
// undefined one.
bool IsNumber(const std::string& text) {
  double v;
  return TryStrToFloat(text, v);
}

// The first `n` characters of a UTF-8 text.
std::string Prefix(const std::string& s, size_t n) {
  size_t i = 0, chars = 0;
  while (i < s.size() && chars < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Steps over a whole UTF-8 sequence by its lead byte (1 to 4 bytes), so one Cyrillic letter
    // counts as one character.
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  // min keeps a sequence cut short at the end of the string from reaching past it.
  return s.substr(0, std::min(i, s.size()));
}

// "07.03.2009  1:5": the date, one or two blanks, the time.
bool SplitDateTime(const std::string& text, std::string& date, std::string& time) {
  const std::string t(TrimSpaces(text));
  // Splits at the first blank and trims the rest again. So "07.03.2009  1:5" with two blanks
  // yields the date "07.03.2009" and the time "1:5".
  const size_t gap = t.find(' ');
  if (gap == std::string::npos) return false;
  auto d = StrToDate(t.substr(0, gap));
  auto h = StrToTime(std::string(TrimSpaces(t.substr(gap))));
  if (!d || !h) return false;
  date = FormatDate(*d);
  // Only hh:mm is kept from the formatted time; the tests expect "14:5" to come out as "14:05".
  time = FormatTime(*h).substr(0, 5);
  return true;
}

}  // namespace

const std::array<std::string, 5>& ParamArchiveView::TableHeader() {
  static const std::array<std::string, 5> h{"Дата", "Время", "Код", "Тип записи", "Описание"};
  return h;
}

const std::array<std::string, 5>& ParamArchiveView::ReadingHeader() {
  static const std::array<std::string, 5> h{"Дата", "Время", "№ Типа", "Тип записи", "Описание"};
  return h;
}

std::optional<ParamListRow> ParamArchiveView::RowOf(const std::array<std::string, 7>& raw,
                                                    bool& badTime) {
  ParamChange::Fields f;
  // The seven fields are trimmed before decoding; the clock case below reads raw instead, to keep
  // the stored blanks.
  for (size_t i = 0; i < f.size(); ++i) f[i] = TrimSpaces(raw[i]);
  const ParamChange c = ParamChange::Decode(f);
  // Reset before the Unknown exit, so a skipped row never leaves a stale flag.
  badTime = false;
  if (c.kind == ParamChangeKind::Unknown) return std::nullopt;

  ParamListRow row;
  if (!SplitDateTime(c.when, row[0], row[1])) {
    badTime = true;
    // The cells are emptied explicitly, so a failed parse leaves no partial date or time.
    row[0].clear();
    row[1].clear();
  }
  row[2] = std::to_string(c.Type());
  row[3] = ParamRecordHeading(c.Type());
  std::string& d = row[4];
  switch (c.kind) {
    case ParamChangeKind::ConditionalParam: {
      // The unit follows both the new value and the previous one, even when the previous value is
      // replaced by the placeholder text.
      const std::string unit = ParamParameterUnit(static_cast<uint8_t>(c.Parameter()));
      d = ParamParameterText(static_cast<uint8_t>(c.Parameter())) +
          "  Новое зн. пар.: " + c.newValue + unit + " Зн. пар. до коррекции: " +
          (IsNumber(c.oldValue) ? c.oldValue : "Значение не определено9!") + unit;
      break;
    }
    case ParamChangeKind::ZeroCorrection:
      // A code that is not a number from 0 to 255 makes Sensor() return -1; the sensor text is
      // then left out and the description begins directly with the channel part.
      d = (c.Sensor() >= 0 ? ParamSensorText(c.Sensor()) : "") + ". Канал №" + c.channel +
          "  Новое зн. пар.: " + c.newValue + " Зн. пар. до коррекции: " +
          (IsNumber(c.oldValue) ? c.oldValue : "Значение не определено8!");
      break;
    case ParamChangeKind::SummerWinter:
      d = c.switched == ParamSwitch::On ? "включение настройки режима \"Лето\""
                                        : "включение настройки режима \"Зима\"";
      break;
    case ParamChangeKind::ClockChange:
      // Both times as stored, leading blanks kept.
      d = " Новое значение:  " + Prefix(raw[4], 20) +
          " Предыдущее заначение:  " + Prefix(raw[3], 20);
      break;
    case ParamChangeKind::ContractSwitch:
      d = c.name + " Канал №" + c.channel;
      // With ParamSwitch::None neither suffix is added, so only the name and channel remain.
      if (c.switched == ParamSwitch::On) d += "  включение контрактного значения";
      if (c.switched == ParamSwitch::Off) d += "  выключение контрактного значения";
      break;
    case ParamChangeKind::Hold:
      d = "Канал №" + c.channel;
      if (c.switched == ParamSwitch::On) d += " включение режима удержания";
      if (c.switched == ParamSwitch::Off) d += " выключение режима удержания";
      break;
    case ParamChangeKind::ContractValue:
      d = c.name + "  Новое зн. пар.: " + c.newValue + c.unit;
      break;
    // A totals reset has no description; an Unknown row never gets here because RowOf returned
    // earlier.
    case ParamChangeKind::TotalsReset:
    case ParamChangeKind::Unknown:
      break;
  }
  return row;
}

ParamListResult ParamArchiveView::Build(const std::filesystem::path& tablePath) {
  ParamListResult result;
  DbfTable table;
  DbfStatus st = table.Open(tablePath.string(), DbfOpenMode::ReadOnly);
  // A missing table gives an empty list with no message. Any other open or select failure puts the
  // status text into messages and returns no rows.
  if (st.code == DbfError::NotFound) return result;
  std::vector<DbfRecord> records;
  if (st.ok()) st = table.Select(DbfQuery(), records);
  if (!st.ok()) {
    result.messages.push_back(st.text);
    return result;
  }
  bool badTimeShown = false;
  for (const DbfRecord& rec : records) {
    std::array<std::string, 7> f;
    for (int i = 0; i < 7; ++i) f[i] = rec.GetText(ParamChange::FieldNames()[i]);
    bool badTime = false;
    std::optional<ParamListRow> row = RowOf(f, badTime);
    if (!row) continue;
    // One box for the whole list, however many rows are damaged.
    if (badTime && !badTimeShown) {
      result.messages.push_back(kBadTimeText);
      badTimeShown = true;
    }
    result.rows.push_back(std::move(*row));
  }
  return result;
}

}  // namespace vorn
