/*
 * Turns a device's parameter-change records and its settings image into the printable lines of the
 * intervention history, plus any error messages. Build reads the stored table, or takes records
 * already read, and hands them to a Builder. Run emits blocks in a fixed order chosen by the
 * request's mode and its printParamArchive flag. CurrentValues, through SensorRows, fills a small
 * contract-value table that ContractSwitching reads later, so that block must run first. Each
 * dated block filters by InPeriod, which compares whole days, and pads columns with Cut.
 */
#include "main/reports/InterventionHistory.h"

#include <cmath>
#include <cstring>

#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "main/archive/ParamRecord.h"
#include "main/device/DevImage.h"

namespace vorn {
namespace {

using Kind = ParamChangeKind;

// A stored float whose exponent bits are all ones holds no value.
bool IsUnset(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0x7F800000u) == 0x7F800000u;
}

// Multiplies, adds and rounds the stored reading. For example, the Celsius converter turns a
// stored 293.15 into 293.15 − 273.15 = 20 at two decimals.
std::string ScaledText(float stored, double factor, double offset, int decimals) {
  if (IsUnset(stored)) return "не задано";
  return FloatToStr(RoundDecimals(static_cast<double>(stored) * factor + offset, decimals));
}

// Columns of a conditionally constant parameter in the contract value table
// and in the history of its changes.
struct ParamLabel {
  char letter;
  const char* contractLabel;
  const char* contractUnit;
  const char* historyLabel;
  const char* historyUnit;
};
// The order here sets the row order of the contract table. Each contractUnit is padded so that
// Cut(value + unit, 16) fills its column: "745" plus " мм рт.ст." is 13 characters, and Cut adds 3
// blanks.
constexpr ParamLabel kParams[] = {
    {'P', "  Pб       |", " мм рт.ст.           ", "  P     |", " мм рт.ст"},
    {'R', "  R        |", " кГ/м3           ", "  R     |", " кГ/м3"},
    {'C', "  CO2      |", " проц.           ", "  CO2   |", " проц."},
    {'N', "  N2       |", " проц.           ", "  N2    |", " проц."},
    {'T', "  Txв      |", " *C           ", "  Txв    |", " *C"},
};

// Gives a linear lookup by letter, or nullptr for a letter not listed.
const ParamLabel* LabelOf(char letter) {
  for (const ParamLabel& p : kParams) {
    if (letter == p.letter) return &p;
  }
  return nullptr;
}

// One entry of the contract value table of the on/off history.
struct ContractEntry {
  // Date is "dd.mm.yyyy", and hour and minute are kept apart so ContractSwitching can overwrite
  // them from a record's time.
  std::string date;
  std::string hour;
  std::string minute;
  std::string shortName;
  std::string value;
  std::string unit;
  std::string channel;
};

// Gives the one- or two-character key that matches a contract value's name to a sensor's short
// name. "Qp" gives "Qp". A name whose second character is missing or a blank, such as "P" or "P
// x", gives "P".
std::string NameKey(const std::string& name) {
  const std::string second = Utf8Sub(name, 1, 1);
  if (second.empty() || second == " ") return Utf8Prefix(name, 1);
  return Utf8Prefix(name, 2);
}

// How one history section reads: its title, the column lines (shown before
// the records are looked at, or only when there are some), and the texts
// for no record of its kind at all and none in the period.
struct SectionForm {
  std::vector<std::string> title;
  std::vector<std::string> columns;
  bool columnsOnlyWithRecords = false;
  std::string noneAtAll;
  std::string noneInPeriod;
};

// Holds references to the request and the records, so both must outlive it. Run moves the result
// out, so each Builder serves one Run.
class Builder {
 public:
  Builder(const HistoryRequest& r, const std::vector<ParamChange>& records)
      : r_(r), records_(records) {}

  // The order matters: CurrentValues rebuilds table_ before ContractSwitching reads it.
  HistoryResult Run() {
    const bool textModes = r_.mode == HistoryMode::Text || r_.mode == HistoryMode::Word;
    // The volume line appears only for a request naming a channel 1..4 with a total above 0.01 m3.
    // FormatFixed with 0 decimals prints 12345.6 as "12346".
    if (r_.channel >= 1 && r_.channel <= 4 && r_.vcTotal > 0.01) {
      Add(" Итоговый объем газа Vc(м3)=" + FormatFixed(r_.vcTotal, 0) + " На " +
          FormatDateTime(r_.volumeDate));
    }
    // Channel mode never shows the contract table. The other modes show it when the archive is
    // printed, and ContractValues mode always shows it. Zero corrections and parameter changes
    // follow only in the text and Word forms.
    if (r_.mode != HistoryMode::Channel &&
        (r_.printParamArchive || r_.mode == HistoryMode::ContractValues)) {
      ContractValues();
      if (textModes) {
        ZeroCorrections();
        ConditionalParams();
      }
    }
    // ContractValues mode stops after its own block, so it has no current values.
    if (r_.mode != HistoryMode::ContractValues) {
      Add("");
      Add("Контрактные значения");
      Add("  Текущие значения");
      CurrentValues();
    }
    // These five dated sections need both a text form and the archive flag.
    if (textModes && r_.printParamArchive) {
      ContractChanges();
      ContractSwitching();
      ClockChanges();
      Holds();
      SummerWinter();
    }
    return std::move(out_);
  }

 private:
  void Add(std::string line) { out_.lines.push_back(std::move(line)); }
  // Tests whole days only, and the range includes both ends.
  bool In(const std::string& dateTime) const {
    return InterventionHistory::InPeriod(dateTime, r_.begin, r_.end);
  }
  std::string Period() const { return "с " + FormatDate(r_.begin) + " по " + FormatDate(r_.end); }
  static std::string Cut(const std::string& s, size_t n) { return InterventionHistory::Cut(s, n); }

  // The records of `kind` made in the period, each through `lines` (which
  // returns false for a record it does not show).
  template <class Lines>
  void Section(const SectionForm& form, Kind kind, Lines lines) {
    // The "none at all" text depends on whether any record of the kind exists, whatever its date.
    // The "none in period" text appears when records exist but none in the period is shown.
    for (const std::string& l : form.title) Add(l);
    bool found = false;
    // This check ignores the period, so an out-of-period record still counts as found.
    for (const ParamChange& c : records_) found = found || c.kind == kind;
    if (!form.columnsOnlyWithRecords) {
      for (const std::string& l : form.columns) Add(l);
    }
    if (!found) {
      Add(form.noneAtAll);
      return;
    }
    if (form.columnsOnlyWithRecords) {
      for (const std::string& l : form.columns) Add(l);
    }
    bool any = false;
    for (const ParamChange& c : records_) {
      // A record counts as shown only when it is in the period and the line callback returns true,
      // so filtered-out records can still lead to the "none in period" text.
      if (c.kind == kind && In(c.when) && lines(c)) any = true;
    }
    if (!any) Add(form.noneInPeriod);
  }

  // Lists the last stored change of each parameter, whatever its date. Parameters with no change
  // are left out.
  void ContractValues() {
    Add("    ");
    Add("Контрактные значения:");
    Add("  Параметр |Значение        |Дата последнего изменения");
    Add("  ----------------------------------------------------");
    for (const ParamLabel& p : kParams) {
      const ParamChange* last = nullptr;
      for (const ParamChange& c : records_) {
        // The loop does not stop at the first match, so the record latest in stored order wins.
        if (c.kind == Kind::ConditionalParam && c.Parameter() == p.letter) last = &c;
      }
      if (!last) continue;
      Add(std::string(p.contractLabel) + Cut(last->newValue + p.contractUnit, 16) + "|" +
          last->when);
    }
  }

  // The period header sits among the column lines, so it appears only when zero-correction records
  // exist. Both empty texts are the same string.
  void ZeroCorrections() {
    const SectionForm form{{"    "},
                           {"Коррекция нуля за период:" + Period()},
                           true,
                           "  Коррекция нуля не производилась",
                           "  Коррекция нуля не производилась"};
    Section(form, Kind::ZeroCorrection, [&](const ParamChange& c) {
      // A negative sensor number means no sensor text, and then the line holds only the time.
      const std::string sensor = c.Sensor() >= 0 ? ParamSensorText(c.Sensor()) : "";
      Add("  " + c.when + (sensor.empty() ? sensor : "  " + sensor));
      const std::string before = c.oldValue.empty() ? "Не определено1!" : c.oldValue;
      Add("  Канал №" + c.channel + "  Новое зн. пар.: " + c.newValue +
          " Зн. пар. до коррекции: " + before);
      return true;
    });
  }

  // LabelOf's historyUnit is appended both to the new value and to the previous one. An empty
  // previous value becomes a placeholder, which Cut at 19 shortens to "Значение не определ".
  void ConditionalParams() {
    const SectionForm form{
        {" ", "История вмешательств за период:" + Period(), "  Условно-постоянные параметры"},
        {"  Параметр|Новое значение  |Предыдущее значение|Дата последнего изменения",
         "  ---------------------------------------------------------------------"},
        true,
        "  Изменений условно-постоянных параметров не производилось",
        "  Изменений условно-постоянных параметров за период не производилось"};
    Section(form, Kind::ConditionalParam, [&](const ParamChange& c) {
      const ParamLabel* p = LabelOf(c.Parameter());
      const std::string unit = p->historyUnit;
      const std::string before =
          c.oldValue.empty() ? "Значение не определено2!" + unit : c.oldValue + unit;
      Add("  " + std::string(p->historyLabel) + Cut(c.newValue + unit, 16) + "|" + Cut(before, 19) +
          "|" + c.when);
      return true;
    });
  }

  // Walks channels 1..4, or only the requested one in Channel mode, where the "Канал" caption is
  // also left out. Nothing is listed without an image or for a medium that MediumText does not
  // know.
  void CurrentValues() {
    for (int ch = 1; ch <= 4; ++ch) {
      if (r_.mode == HistoryMode::Channel && ch != r_.channel) continue;
      if (!r_.image) continue;
      const char medium = static_cast<char>(r_.image->MediumOf(ch));
      const std::string text = InterventionHistory::MediumText(medium);
      if (text.empty()) continue;
      if (r_.mode != HistoryMode::Channel) Add("  Канал  " + std::to_string(ch) + text);
      // Heat and liquid channels get their caption but no sensor rows.
      if (medium == 'H' || medium == 'L') continue;
      std::vector<SensorRow> rows;
      // A channel that cannot be selected adds a message, not lines. Flowmeter media and the
      // others get different error numbers.
      if (!InterventionHistory::SensorRows(*r_.image, ch, rows)) {
        const bool flowmeter = medium == 'B' || medium == 'V' || medium == 'P' || medium == 'Q';
        out_.messages.push_back(flowmeter ? "Ошибка 15 (dis1)" : "Ошибка 16 (dis2)");
        continue;
      }
      // table_ ends up holding the rows of the last channel processed.
      Rebuild(rows);
      for (SensorRow& row : rows) {
        // The last stored value under the sensor's key replaces the image's.
        for (const ParamChange& c : records_) {
          if (c.code == row.key) row.value = c.newValue;
        }
        // Cut pads the description to 40 characters, so values line up in one column.
        Add("  " + Cut(row.description, 40) + row.value + row.unit);
      }
      Add("");
    }
  }

  // The contract value table of the on/off history: the rows of the last
  // channel listed, dated by the start of operation.
  void Rebuild(const std::vector<SensorRow>& rows) {
    // Works from fixed character positions of startText ("hh:mm  dd-mm-yyyy"). "10:00  05-01-2020"
    // gives date "05.01.2020", hour "10" and minute "00".
    table_.clear();
    const std::string& s = r_.startText;
    for (const SensorRow& row : rows) {
      ContractEntry e;
      e.date = Utf8Sub(s, 7, 2) + "." + Utf8Sub(s, 10, 2) + "." + Utf8Sub(s, 13, 4);
      e.hour = Utf8Sub(s, 0, 2);
      e.minute = Utf8Sub(s, 3, 2);
      e.shortName = row.shortName;
      e.value = row.value;
      e.unit = row.unit;
      e.channel = std::to_string(row.channel);
      table_.push_back(std::move(e));
    }
  }

  void ContractChanges() {
    const SectionForm form{
        {"", "История изменения контрактных значений за период:" + Period()},
        {"  Параметр                |Новое значение  |Дата последнего изменения",
         "  -------------------------------------------------------------------"},
        false,
        "  Изменений не производилось",
        "  Изменений контрактных значений за период не было"};
    Section(form, Kind::ContractValue, [&](const ParamChange& c) {
      // Name and value-with-unit are cut to 24 and 16 columns, and the time is added in full.
      Add("  " + Cut(c.name, 24) + "|" + Cut(c.newValue + c.unit, 16) + "|" + c.when);
      return true;
    });
  }

  // Walks the records in stored order. A contract change updates every table_ entry whose short
  // name matches its NameKey, and a switch prints the entry's state as last updated. A switch
  // therefore shows the value of the latest change stored before it.
  void ContractSwitching() {
    Add("");
    Add("История включения и выключения контрактных значений за период:" + Period());
    Add("  Дата              |Параметр|Канал№|Контрактное значение|Действие");
    Add("  ----------------------------------------------------------------");
    // This text is chosen when the table holds no records of any kind. It is not chosen when the
    // table has records but no switches.
    if (records_.empty()) {
      Add("  Включений и выключений не производилось");
      return;
    }
    bool any = false;
    for (const ParamChange& c : records_) {
      if (c.kind == Kind::ContractValue) {
        const std::string key = NameKey(c.name);
        for (ContractEntry& e : table_) {
          if (e.shortName != key) continue;
          // Reads the date, hour and minute from fixed positions of "dd.mm.yyyy hh:mm":
          // "04.03.2021 12:30" gives "04.03.2021", "12" and "30".
          e.date = Utf8Prefix(c.when, 10);
          e.value = c.newValue;
          e.unit = c.unit;
          e.channel = c.channel;
          e.hour = Utf8Sub(c.when, 11, 2);
          e.minute = Utf8Sub(c.when, 14, 2);
        }
      } else if (c.kind == Kind::ContractSwitch) {
        // A switch matches by its full name. It prints only when table_ holds that name, so
        // without a settings image no switch is ever listed.
        for (const ContractEntry& e : table_) {
          if (e.shortName != c.name || !In(c.when)) continue;
          any = true;
          Add(Cut(c.when, 20) + "|" + Cut(e.shortName, 8) + "|" + Cut(e.channel, 6) + "|" +
              Cut(e.value + e.unit, 20) + "|" + (c.switched == ParamSwitch::On ? "вкл" : "вык"));
        }
      }
    }
    if (!any) Add("  Включений и выключений контрактных значений за период не было");
  }

  void ClockChanges() {
    const SectionForm form{
        {"", "История изменения даты за период:" + Period()},
        {"  Старое значение   |Новое значение ", "  ----------------------------------"},
        false,
        "  Изменений не производилось",
        "  Изменений даты за период не было"};
    Section(form, Kind::ClockChange, [&](const ParamChange& c) {
      // The record's own time is the old clock value, and newValue is the clock after the change.
      Add("  " + Cut(c.when, 18) + " |" + Cut(c.newValue, 18));
      return true;
    });
  }

  void Holds() {
    const SectionForm form{{"", "История удержаний за период:" + Period()},
                           {},
                           false,
                           "  Удержаний за период не было",
                           "  Удержаний за период не было"};
    Section(form, Kind::Hold, [&](const ParamChange& c) {
      // Records with neither on nor off are not shown and do not count as shown in the period.
      if (c.switched == ParamSwitch::None) return false;
      Add(Cut("  " + c.when + "     ", 21) + "Канал №" + c.channel +
          (c.switched == ParamSwitch::On ? "  включение режима удержания"
                                         : "  выключение режима удержания"));
      return true;
    });
  }

  void SummerWinter() {
    const SectionForm form{{"", "История переключений зима/лето  за период:" + Period()},
                           {},
                           false,
                           "  Переключений не производилось",
                           "  переключений зима/лето  за период не было"};
    Section(form, Kind::SummerWinter, [&](const ParamChange& c) {
      // On means summer, and any other state prints winter.
      Add(Cut("  " + c.when + "     ", 21) + "  включение настройки режима " +
          (c.switched == ParamSwitch::On ? "\"Лето\"" : "\"Зима\""));
      return true;
    });
  }

  const HistoryRequest& r_;
  const std::vector<ParamChange>& records_;
  // Filled by Rebuild and changed in place by ContractSwitching.
  std::vector<ContractEntry> table_;
  HistoryResult out_;
};

}  // namespace

// Appends width blanks and keeps the first width UTF-8 characters, so shorter text is padded and
// longer text is cut. For example, "ab" at width 4 gives "ab  ".
std::string InterventionHistory::Cut(const std::string& text, size_t width) {
  return Utf8Prefix(text + std::string(width, ' '), width);
}

bool InterventionHistory::InPeriod(const std::string& dateTimeText, TDateTime begin,
                                   TDateTime end) {
  // Parses only the date part, the first 11 characters trimmed. An unparsable date is never in the
  // period.
  const std::optional<TDateTime> d = StrToDate(TrimBlanks(Utf8Prefix(dateTimeText, 11)));
  if (!d) return false;
  return DateOf(*d) >= DateOf(begin) && DateOf(*d) <= DateOf(end);
}

// An empty text marks a medium this report does not list.
std::string InterventionHistory::MediumText(char medium) {
  switch (medium) {
    case 'A':
      return ":   СЖАТЫЙ ВОЗДУХ (СУ)";
    case 'B':
      return ":   СЖАТЫЙ ВОЗДУХ (С РАСХОДОМЕРОМ)";
    case 'D':
      return ":   ГАЗ (СУ)";
    case 'H':
      return ":   ТЕПЛО (СУ)";
    case 'L':
      return ":   ЖИДКОСТЬ";
    case 'P':
      return ":   Сжиженый пропан";
    case 'Q':
      return ":   ПАР (С РАСХОДОМЕРОМ)";
    case 'S':
      return ":  ПАР (СУ) ";
    case 'V':
      return ":   ГАЗ (С РАСХОДОМЕРОМ)";
    default:
      return "";
  }
}

// Drops one trailing colon first, so the pressure descriptions with or without ":" both map to
// "P". Unknown descriptions give "".
std::string InterventionHistory::ShortName(std::string d) {
  if (!d.empty() && d.back() == ':') d.pop_back();
  if (d == "Датчик объемного расхода") return "Qp";
  if (d == "Датчик избыточного давления" || d == "Датчик абсолютного давления") return "P";
  if (d == "Датчик температуры") return "T";
  if (d == "Дифманометр") return "Рдиф.";
  if (d == "Дифманометр ДД2 (малые перепады)") return "Рдиф.(меньш.)";
  if (d == "Дифманометр ДД1 (большие перепады)") return "Рдиф.(больш.)";
  return "";
}

// Temporarily selects the channel on the image and reads its sensor slots into rows, in a
// per-medium order. Flowmeter media give rows for slots 2, 0 and 1. Restriction-device media give
// rows for slots 0 and 1, then one or two differential sensors. Other media give no rows but still
// return true.
bool InterventionHistory::SensorRows(DevImage& image, int channel, std::vector<SensorRow>& rows) {
  rows.clear();
  // Remembers the selected channel so the image can be put back after reading.
  const int before = image.CurrentChannel();
  if (!image.SelectChannel(channel).Ok()) return false;
  const char medium = static_cast<char>(image.Medium());
  auto add = [&](int slot, std::string description, auto valueOf, std::string unit) {
    // A slot without a sensor record has no contract value to show.
    const std::optional<TSensorRecord> rec = image.SensorRecord(slot);
    const SensorRef ref = image.SensorDescriptor(slot);
    SensorRow row;
    row.shortName = InterventionHistory::ShortName(description);
    row.description = std::move(description);
    row.value = rec ? valueOf(rec->ContractValue()) : std::string("не задано");
    row.unit = std::move(unit);
    // The key joins the slot's type letter and record number: type 'I' with record 3 gives "I3".
    // CurrentValues matches stored records against it.
    row.key = std::string(1, static_cast<char>(ref.type)) + std::to_string(ref.record);
    row.channel = channel;
    rows.push_back(std::move(row));
  };
  // Slot 0's type letter decides between gauge and absolute pressure. The colon variant is used by
  // the restriction-device media.
  auto pressureName = [&](bool colon) {
    const bool gauge = image.SensorDescriptor(0).type == 'I';
    std::string d = gauge ? "Датчик избыточного давления" : "Датчик абсолютного давления";
    return colon ? d + ":" : d;
  };
  auto asStored = [](float v) { return IsUnset(v) ? std::string("не задано") : FloatToStr(v); };
  // Two converters turn stored values into MPa and kPa at five decimals. The temperature converter
  // subtracts 273.15 and keeps two decimals.
  auto kgf = [](float v) { return ScaledText(v, 0.0980665, 0, 5); };
  auto kpa = [](float v) { return ScaledText(v, 98.0665, 0, 5); };
  auto celsius = [](float v) { return ScaledText(v, 1, -273.15, 2); };
  switch (medium) {
    case 'B':
    case 'V':
    case 'P':
    case 'Q':
      add(2, "Датчик объемного расхода", asStored, " м3/ч");
      add(0, pressureName(false), kgf, " МПа");
      add(1, "Датчик температуры", celsius, " гр.C");
      break;
    case 'A':
    case 'D':
    case 'S': {
      add(0, pressureName(true), kgf, " МПа");
      add(1, "Датчик температуры", celsius, " гр.C");
      // With a second differential sensor, the small-range one uses kPa. The large-range one is
      // listed only when its record exists and holds a value.
      const bool second = image.ChannelRecord().HasSecondDiffSensor();
      if (second) {
        add(2, "Дифманометр ДД2 (малые перепады)", kpa, " кПа");
        const std::optional<TSensorRecord> big = image.SensorRecord(3);
        if (big && !IsUnset(big->ContractValue())) {
          add(3, "Дифманометр ДД1 (большие перепады)", kgf, " МПа");
        }
      } else {
        add(2, "Дифманометр", kgf, " МПа");
      }
      break;
    }
    default:
      break;
  }
  // Puts back the channel that was selected before, when there was one.
  if (before >= 1) image.SelectChannel(before);
  return true;
}

HistoryResult InterventionHistory::Build(const HistoryRequest& request,
                                         const std::vector<ParamChange>& records) {
  return Builder(request, records).Run();
}

// A missing table path or file gives an empty history. Any other read error becomes a message.
HistoryResult InterventionHistory::Build(const HistoryRequest& request) {
  std::vector<ParamChange> records;
  std::vector<std::string> failed;
  if (!request.paramTable.empty()) {
    const DbfStatus st = ParamChange::ReadTable(request.paramTable, records);
    // A device without a stored table simply has no history.
    if (!st.ok() && st.code != DbfError::NotFound) failed.push_back(st.text);
  }
  HistoryResult result = Build(request, records);
  // Table read errors go ahead of the builder's own messages.
  result.messages.insert(result.messages.begin(), failed.begin(), failed.end());
  return result;
}

}  // namespace vorn
