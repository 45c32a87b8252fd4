#include "main/archive/ParamArchiveView.h"

#include "common/CodePage.h"
#include "common/DateTime.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ParamRecord.h"

namespace vorn {

namespace {

std::string ParameterUnit(const std::string& letter) {
  if (letter == "P") return " мм рт.ст.";
  if (letter == "R") return " кГ/м3";
  if (letter == "C" || letter == "N") return " проц.";
  if (letter == "T") return " *С";
  return "";
}

std::string SensorText(const std::string& number) {
  long long n = -1;
  if (!TryStrToInt(number, n) || n < 0 || n > 255) return "";
  return ParamSensorText(static_cast<int>(n));
}

// The byte 0xFF as the table stores it (code page 1251).
const std::string& FF() {
  static const std::string ff = Cp1251ToUtf8(std::string(1, '\xff'));
  return ff;
}

bool IsNumber(const std::string& text) {
  double v;
  return TryStrToFloat(text, v);
}

// The first `n` characters of a UTF-8 text.
std::string Prefix(const std::string& s, size_t n) {
  size_t i = 0, chars = 0;
  while (i < s.size() && chars < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  return s.substr(0, std::min(i, s.size()));
}

// "07.03.2009  1:5": the date, one or two blanks, the time.
bool SplitDateTime(const std::string& text, std::string& date, std::string& time) {
  const std::string t(TrimSpaces(text));
  const size_t gap = t.find(' ');
  if (gap == std::string::npos) return false;
  auto d = StrToDate(t.substr(0, gap));
  auto h = StrToTime(std::string(TrimSpaces(t.substr(gap))));
  if (!d || !h) return false;
  date = FormatDate(*d);
  time = FormatTime(*h).substr(0, 5);
  return true;
}

int TypeOf(const std::string& f1, const std::string& f2, const std::string& f3) {
  if (f1 == "P" && f2 == FF() && (f3 == "P" || f3 == "R" || f3 == "C" || f3 == "N" || f3 == "T")) {
    return 1;
  }
  if (f1 == "P" && f2 != FF()) return 2;
  if (f1 == "P" && f2 == FF() && (f3 == "E" || f3 == "D")) return 3;
  if (f1 == "D" && f2 == "T") return 4;
  if (f1 == "D" && f2 == "C") return 5;
  if (f1 == "C") return 6;
  if (f1 == "H") return 7;
  if (f1 == "S") return 8;
  return 0;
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
  std::array<std::string, 7> f;
  for (size_t i = 0; i < f.size(); ++i) f[i] = TrimSpaces(raw[i]);
  const int type = TypeOf(f[0], f[1], f[2]);
  badTime = false;
  if (type == 0) return std::nullopt;

  ParamListRow row;
  if (!SplitDateTime(type == 6 ? f[5] : f[3], row[0], row[1])) {
    badTime = true;
    row[0].clear();
    row[1].clear();
  }
  row[2] = std::to_string(type);
  row[3] = ParamRecordHeading(type);
  std::string& d = row[4];
  switch (type) {
    case 1: {
      const std::string unit = ParameterUnit(f[2]);
      d = ParamParameterText(f[2].size() == 1 ? static_cast<uint8_t>(f[2][0]) : 0) +
          "  Новое зн. пар.: " + f[4] + unit +
          " Зн. пар. до коррекции: " + (IsNumber(f[5]) ? f[5] : "Значение не определено9!") + unit;
      break;
    }
    case 2:
      d = SensorText(f[2]) + ". Канал №" + f[1] + "  Новое зн. пар.: " + f[4] +
          " Зн. пар. до коррекции: " + (IsNumber(f[5]) ? f[5] : "Значение не определено8!");
      break;
    case 3:
      if (f[2] == "E") d = "включение настройки режима \"Лето\"";
      if (f[2] == "D") d = "включение настройки режима \"Зима\"";
      break;
    case 4:
      break;
    case 5:
      d = " Новое значение:  " + Prefix(raw[4], 20) +
          " Предыдущее заначение:  " + Prefix(raw[3], 20);
      break;
    case 6:
      d = f[6] + " Канал №" + f[4];
      if (f[3] == "E") d += "  включение контрактного значения";
      if (f[3] == "D") d += "  выключение контрактного значения";
      break;
    case 7:
      d = "Канал №" + f[4];
      if (f[2] == "E") d += " включение режима удержания";
      if (f[2] == "D") d += " выключение режима удержания";
      break;
    case 8:
      d = f[6] + "  Новое зн. пар.: " + f[4] + f[1];
      break;
  }
  return row;
}

ParamListResult ParamArchiveView::Build(const std::filesystem::path& tablePath) {
  ParamListResult result;
  DbfTable table;
  DbfStatus st = table.Open(tablePath.string(), DbfOpenMode::ReadOnly);
  if (st.code == DbfError::NotFound) return result;
  std::vector<DbfRecord> records;
  if (st.ok()) st = table.Select(DbfQuery(), records);
  if (!st.ok()) {
    result.messages.push_back(st.text);
    return result;
  }
  static const char* kFields[7] = {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"};
  bool badTimeShown = false;
  for (const DbfRecord& rec : records) {
    std::array<std::string, 7> f;
    for (int i = 0; i < 7; ++i) f[i] = rec.GetText(kFields[i]);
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
