#include "main/reports/InterventionHistory.h"

#include <cmath>
#include <cstring>

#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "common/dbf/DbfTable.h"
#include "main/device/DevImage.h"

namespace vorn {
namespace {

using Fields = InterventionHistory::Fields;
enum { F1 = 0, F2, F3, F4, F5, F6, F7 };

// A stored float whose exponent bits are all ones holds no value.
bool IsUnset(float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0x7F800000u) == 0x7F800000u;
}

std::string ScaledText(float stored, double factor, double offset, int decimals) {
  if (IsUnset(stored)) return "не задано";
  return FloatToStr(RoundDecimals(static_cast<double>(stored) * factor + offset, decimals));
}

bool IsConditionalParam(const Fields& f) {
  return f[F1] == "P" && f[F2] == "я" && f[F3].size() == 1 &&
         std::string("PRCNT").find(f[F3][0]) != std::string::npos;
}
bool IsZeroCorrection(const Fields& f) { return f[F1] == "P" && f[F2] != "я"; }
bool IsSummerWinter(const Fields& f) {
  return f[F1] == "P" && f[F2] == "я" && (f[F3] == "E" || f[F3] == "D");
}

struct ParamLabel {
  char letter;
  const char* contractLabel;
  const char* contractUnit;
  const char* historyLabel;
  const char* historyUnit;
};
constexpr ParamLabel kParams[] = {
    {'P', "  Pб       |", " мм рт.ст.           ", "  P     |", " мм рт.ст"},
    {'R', "  R        |", " кГ/м3           ", "  R     |", " кГ/м3"},
    {'C', "  CO2      |", " проц.           ", "  CO2   |", " проц."},
    {'N', "  N2       |", " проц.           ", "  N2    |", " проц."},
    {'T', "  Txв      |", " *C           ", "  Txв    |", " *C"},
};

const ParamLabel* LabelOf(const std::string& f3) {
  for (const ParamLabel& p : kParams) {
    if (f3.size() == 1 && f3[0] == p.letter) return &p;
  }
  return nullptr;
}

std::string ZeroSensorText(const std::string& f3) {
  if (f3 == "0") return "  коррекция нуля датчика абсолютного/избыточного давления";
  if (f3 == "1") return "  коррекция нуля датчика малого перепада давления";
  if (f3 == "2") return "  коррекция нуля датчика большого перепада давления";
  if (f3 == "3") return "  коррекция нуля датчика перепада давления";
  return "";
}

bool StartsWith(const std::string& s, char c) { return !s.empty() && s[0] == c; }

// One entry of the contract value table of the on/off history.
struct ContractEntry {
  std::string date;
  std::string hour;
  std::string minute;
  std::string shortName;
  std::string value;
  std::string unit;
  std::string channel;
};

std::string NameKey(const std::string& f7) {
  const std::string second = Utf8Sub(f7, 1, 1);
  if (second.empty() || second == " ") return Utf8Prefix(f7, 1);
  return Utf8Prefix(f7, 2);
}

class Builder {
 public:
  Builder(const HistoryRequest& r, const std::vector<Fields>& records) : r_(r), records_(records) {}

  HistoryResult Run() {
    const bool textModes = r_.mode == HistoryMode::Text || r_.mode == HistoryMode::Word;
    if (r_.channel >= 1 && r_.channel <= 4 && r_.vcTotal > 0.01) {
      Add(" Итоговый объем газа Vc(м3)=" + FormatFixed(r_.vcTotal, 0) + " На " +
          FormatDateTime(r_.volumeDate));
    }
    if (r_.mode != HistoryMode::Channel &&
        (r_.printParamArchive || r_.mode == HistoryMode::ContractValues)) {
      ContractValues();
      if (textModes) {
        ZeroCorrections();
        ConditionalParams();
      }
    }
    if (r_.mode != HistoryMode::ContractValues) {
      Add("");
      Add("Контрактные значения");
      Add("  Текущие значения");
      CurrentValues();
    }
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
  bool In(const std::string& dateTime) const {
    return InterventionHistory::InPeriod(dateTime, r_.begin, r_.end);
  }
  std::string Period() const { return "с " + FormatDate(r_.begin) + " по " + FormatDate(r_.end); }
  template <class Pred>
  std::vector<const Fields*> Select(Pred pred) const {
    std::vector<const Fields*> v;
    for (const Fields& f : records_) {
      if (pred(f)) v.push_back(&f);
    }
    return v;
  }
  static std::string Cut(const std::string& s, size_t n) { return InterventionHistory::Cut(s, n); }

  void ContractValues() {
    Add("    ");
    Add("Контрактные значения:");
    Add("  Параметр |Значение        |Дата последнего изменения");
    Add("  ----------------------------------------------------");
    for (const ParamLabel& p : kParams) {
      auto sel =
          Select([&](const Fields& f) { return IsConditionalParam(f) && f[F3][0] == p.letter; });
      if (sel.empty()) continue;
      const Fields& f = *sel.back();
      Add(std::string(p.contractLabel) + Cut(f[F5] + p.contractUnit, 16) + "|" + f[F4]);
    }
  }

  void ZeroCorrections() {
    Add("    ");
    auto sel = Select(IsZeroCorrection);
    if (sel.empty()) {
      Add("  Коррекция нуля не производилась");
      return;
    }
    Add("Коррекция нуля за период:" + Period());
    bool any = false;
    for (const Fields* f : sel) {
      if (!In((*f)[F4])) continue;
      any = true;
      Add("  " + (*f)[F4] + ZeroSensorText((*f)[F3]));
      const std::string before = (*f)[F6].empty() ? "Не определено1!" : (*f)[F6];
      Add("  Канал №" + (*f)[F2] + "  Новое зн. пар.: " + (*f)[F5] +
          " Зн. пар. до коррекции: " + before);
    }
    if (!any) Add("  Коррекция нуля не производилась");
  }

  void ConditionalParams() {
    Add(" ");
    Add("История вмешательств за период:" + Period());
    Add("  Условно-постоянные параметры");
    auto sel = Select(IsConditionalParam);
    if (sel.empty()) {
      Add("  Изменений условно-постоянных параметров не производилось");
      return;
    }
    Add("  Параметр|Новое значение  |Предыдущее значение|Дата последнего изменения");
    Add("  ---------------------------------------------------------------------");
    bool any = false;
    for (const Fields* f : sel) {
      if (!In((*f)[F4])) continue;
      any = true;
      const ParamLabel* p = LabelOf((*f)[F3]);
      const std::string unit = p->historyUnit;
      const std::string before =
          (*f)[F6].empty() ? "Значение не определено2!" + unit : (*f)[F6] + unit;
      Add("  " + std::string(p->historyLabel) + Cut((*f)[F5] + unit, 16) + "|" + Cut(before, 19) +
          "|" + (*f)[F4]);
    }
    if (!any) Add("  Изменений условно-постоянных параметров за период не производилось");
  }

  void CurrentValues() {
    for (int ch = 1; ch <= 4; ++ch) {
      if (r_.mode == HistoryMode::Channel && ch != r_.channel) continue;
      if (!r_.image) continue;
      const char medium = static_cast<char>(r_.image->MediumOf(ch));
      const std::string text = InterventionHistory::MediumText(medium);
      if (text.empty()) continue;
      if (r_.mode != HistoryMode::Channel) Add("  Канал  " + std::to_string(ch) + text);
      if (medium == 'H' || medium == 'L') continue;
      std::vector<SensorRow> rows;
      if (!InterventionHistory::SensorRows(*r_.image, ch, rows)) {
        const bool flowmeter = medium == 'B' || medium == 'V' || medium == 'P' || medium == 'Q';
        out_.messages.push_back(flowmeter ? "Ошибка 15 (dis1)" : "Ошибка 16 (dis2)");
        continue;
      }
      Rebuild(rows);
      for (SensorRow& row : rows) {
        auto sel = Select([&](const Fields& f) { return f[F3] == row.key; });
        if (!sel.empty()) row.value = (*sel.back())[F5];
        Add("  " + Cut(row.description, 40) + row.value + row.unit);
      }
      Add("");
    }
  }

  // The contract value table of the on/off history: the rows of the last
  // channel listed, dated by the start of operation.
  void Rebuild(const std::vector<SensorRow>& rows) {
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
    Add("");
    Add("История изменения контрактных значений за период:" + Period());
    auto sel = Select([](const Fields& f) { return f[F1] == "S"; });
    Add("  Параметр                |Новое значение  |Дата последнего изменения");
    Add("  -------------------------------------------------------------------");
    if (sel.empty()) {
      Add("  Изменений не производилось");
      return;
    }
    bool any = false;
    for (const Fields* f : sel) {
      if (!In((*f)[F4])) continue;
      any = true;
      Add("  " + Cut((*f)[F7], 24) + "|" + Cut((*f)[F5] + (*f)[F2], 16) + "|" + (*f)[F4]);
    }
    if (!any) Add("  Изменений контрактных значений за период не было");
  }

  void ContractSwitching() {
    Add("");
    Add("История включения и выключения контрактных значений за период:" + Period());
    Add("  Дата              |Параметр|Канал№|Контрактное значение|Действие");
    Add("  ----------------------------------------------------------------");
    if (records_.empty()) {
      Add("  Включений и выключений не производилось");
      return;
    }
    bool any = false;
    for (const Fields& f : records_) {
      if (f[F1] == "S") {
        const std::string key = NameKey(f[F7]);
        for (ContractEntry& e : table_) {
          if (e.shortName != key) continue;
          e.date = Utf8Prefix(f[F4], 10);
          e.value = f[F5];
          e.unit = f[F2];
          e.channel = f[F6];
          e.hour = Utf8Sub(f[F4], 11, 2);
          e.minute = Utf8Sub(f[F4], 14, 2);
        }
      } else if (f[F1] == "C") {
        for (const ContractEntry& e : table_) {
          if (e.shortName != f[F7] || !In(f[F6])) continue;
          any = true;
          Add(Cut(f[F6], 20) + "|" + Cut(e.shortName, 8) + "|" + Cut(e.channel, 6) + "|" +
              Cut(e.value + e.unit, 20) + "|" + (StartsWith(f[F4], 'E') ? "вкл" : "вык"));
        }
      }
    }
    if (!any) Add("  Включений и выключений контрактных значений за период не было");
  }

  void ClockChanges() {
    Add("");
    Add("История изменения даты за период:" + Period());
    auto sel = Select([](const Fields& f) { return f[F1] == "D" && f[F2] == "C"; });
    Add("  Старое значение   |Новое значение ");
    Add("  ----------------------------------");
    if (sel.empty()) {
      Add("  Изменений не производилось");
      return;
    }
    bool any = false;
    for (const Fields* f : sel) {
      if (!In((*f)[F4])) continue;
      any = true;
      Add("  " + Cut((*f)[F4], 18) + " |" + Cut((*f)[F5], 18));
    }
    if (!any) Add("  Изменений даты за период не было");
  }

  void Holds() {
    Add("");
    Add("История удержаний за период:" + Period());
    bool any = false;
    for (const Fields* f : Select([](const Fields& f) { return f[F1] == "H"; })) {
      if (!In((*f)[F4])) continue;
      const bool on = StartsWith((*f)[F3], 'E');
      if (!on && !StartsWith((*f)[F3], 'D')) continue;
      any = true;
      Add(Cut("  " + (*f)[F4] + "     ", 21) + "Канал №" + (*f)[F5] +
          (on ? "  включение режима удержания" : "  выключение режима удержания"));
    }
    if (!any) Add("  Удержаний за период не было");
  }

  void SummerWinter() {
    Add("");
    Add("История переключений зима/лето  за период:" + Period());
    auto sel = Select(IsSummerWinter);
    if (sel.empty()) {
      Add("  Переключений не производилось");
      return;
    }
    bool any = false;
    for (const Fields* f : sel) {
      if (!In((*f)[F4])) continue;
      any = true;
      Add(Cut("  " + (*f)[F4] + "     ", 21) + "  включение настройки режима " +
          ((*f)[F3] == "E" ? "\"Лето\"" : "\"Зима\""));
    }
    if (!any) Add("  переключений зима/лето  за период не было");
  }

  const HistoryRequest& r_;
  const std::vector<Fields>& records_;
  std::vector<ContractEntry> table_;
  HistoryResult out_;
};

}  // namespace

std::string InterventionHistory::Cut(const std::string& text, size_t width) {
  return Utf8Prefix(text + std::string(width, ' '), width);
}

bool InterventionHistory::InPeriod(const std::string& dateTimeText, TDateTime begin,
                                   TDateTime end) {
  const std::optional<TDateTime> d = StrToDate(TrimBlanks(Utf8Prefix(dateTimeText, 11)));
  if (!d) return false;
  return DateOf(*d) >= DateOf(begin) && DateOf(*d) <= DateOf(end);
}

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

bool InterventionHistory::SensorRows(DevImage& image, int channel, std::vector<SensorRow>& rows) {
  rows.clear();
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
    row.key = std::string(1, static_cast<char>(ref.type)) + std::to_string(ref.record);
    row.channel = channel;
    rows.push_back(std::move(row));
  };
  auto pressureName = [&](bool colon) {
    const bool gauge = image.SensorDescriptor(0).type == 'I';
    std::string d = gauge ? "Датчик избыточного давления" : "Датчик абсолютного давления";
    return colon ? d + ":" : d;
  };
  auto asStored = [](float v) { return IsUnset(v) ? std::string("не задано") : FloatToStr(v); };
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
  if (before >= 1) image.SelectChannel(before);
  return true;
}

HistoryResult InterventionHistory::Build(const HistoryRequest& request,
                                         const std::vector<Fields>& records) {
  return Builder(request, records).Run();
}

HistoryResult InterventionHistory::Build(const HistoryRequest& request) {
  std::vector<Fields> records;
  HistoryResult failed;
  if (!request.paramTable.empty() && std::filesystem::exists(request.paramTable)) {
    DbfTable table;
    DbfStatus st = table.Open(request.paramTable.string(), DbfOpenMode::ReadOnly);
    std::vector<DbfRecord> rows;
    if (st.ok()) st = table.Select(DbfQuery(), rows);
    if (!st.ok()) {
      failed.messages.push_back(st.text);
    } else {
      static const char* kNames[7] = {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"};
      for (const DbfRecord& rec : rows) {
        Fields f;
        for (int i = 0; i < 7; ++i) f[i] = rec.GetText(kNames[i]);
        records.push_back(std::move(f));
      }
    }
  }
  HistoryResult result = Build(request, records);
  result.messages.insert(result.messages.begin(), failed.messages.begin(), failed.messages.end());
  return result;
}

}  // namespace vorn
