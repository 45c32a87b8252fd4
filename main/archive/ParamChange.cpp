/*
 * Decodes one stored row of the parameter-change table into a ParamChange. KindOf picks the kind
 * from the first three columns. Decode then copies the other texts into fields by meaning, because
 * each kind keeps its time, channel and values in different columns. ReadTable applies Decode to
 * every record of a table in stored order, and Sensor reads the code column as a sensor number.
 */
#include "main/archive/ParamChange.h"

#include "common/CodePage.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "common/dbf/DbfTable.h"

namespace vorn {

namespace {

// Indices into Fields, in the order of FieldNames.
enum { F1 = 0, F2, F3, F4, F5, F6, F7 };

// The byte 0xFF as the table stores it (code page 1251): a record that
// belongs to no channel.
const std::string& NoChannel() {
  // Converted once on first use, then compared with F_2BAIT texts as read from the table.
  static const std::string ff = Cp1251ToUtf8(std::string(1, '\xff'));
  return ff;
}

bool IsParameterLetter(const std::string& f3) {
  return f3 == "P" || f3 == "R" || f3 == "C" || f3 == "N" || f3 == "T";
}

// The order of the checks matters. A "P" row with the 0xFF channel and a parameter letter is a
// conditional parameter, and any "P" row with a real channel is a zero correction, whatever F_3
// holds. Only a "P" row with 0xFF and E or D reaches SummerWinter, so "P", 0xFF, "X" falls through
// to Unknown.
ParamChangeKind KindOf(const std::string& f1, const std::string& f2, const std::string& f3) {
  if (f1 == "P" && f2 == NoChannel() && IsParameterLetter(f3)) {
    return ParamChangeKind::ConditionalParam;
  }
  if (f1 == "P" && f2 != NoChannel()) return ParamChangeKind::ZeroCorrection;
  if (f1 == "P" && (f3 == "E" || f3 == "D")) return ParamChangeKind::SummerWinter;
  if (f1 == "D" && f2 == "T") return ParamChangeKind::TotalsReset;
  if (f1 == "D" && f2 == "C") return ParamChangeKind::ClockChange;
  // "C", "H" and "S" rows are decided by the first column alone.
  if (f1 == "C") return ParamChangeKind::ContractSwitch;
  if (f1 == "H") return ParamChangeKind::Hold;
  if (f1 == "S") return ParamChangeKind::ContractValue;
  return ParamChangeKind::Unknown;
}

ParamSwitch SwitchOf(const std::string& letter) {
  // Only the first character counts; an empty text or any other letter gives None.
  if (!letter.empty() && letter[0] == 'E') return ParamSwitch::On;
  if (!letter.empty() && letter[0] == 'D') return ParamSwitch::Off;
  return ParamSwitch::None;
}

}  // namespace

int ParamChange::Sensor() const {
  long long n = -1;
  // A failed parse and a value outside 0..255 both give -1; "" and "x" are examples.
  if (!TryStrToInt(code, n) || n < 0 || n > 255) return -1;
  return static_cast<int>(n);
}

ParamChange ParamChange::Decode(const Fields& f) {
  ParamChange c;
  c.kind = KindOf(f[F1], f[F2], f[F3]);
  // code and when are set for every kind; the switch below overrides when for a contract switch.
  c.code = f[F3];
  c.when = f[F4];
  switch (c.kind) {
    case ParamChangeKind::ConditionalParam:
      c.newValue = f[F5];
      c.oldValue = f[F6];
      break;
    case ParamChangeKind::ZeroCorrection:
      c.channel = f[F2];
      c.newValue = f[F5];
      c.oldValue = f[F6];
      break;
    case ParamChangeKind::SummerWinter:
      c.switched = SwitchOf(f[F3]);
      break;
    case ParamChangeKind::TotalsReset:
      break;
    case ParamChangeKind::ClockChange:
      c.newValue = f[F5];
      break;
    case ParamChangeKind::ContractSwitch:
      // The switch letter sits where other records keep their time.
      c.switched = SwitchOf(f[F4]);
      c.channel = f[F5];
      c.when = f[F6];
      c.name = f[F7];
      break;
    case ParamChangeKind::Hold:
      c.switched = SwitchOf(f[F3]);
      c.channel = f[F5];
      break;
    case ParamChangeKind::ContractValue:
      // A contract value keeps its unit in F_2BAIT and its channel in F_6.
      c.unit = f[F2];
      c.newValue = f[F5];
      c.channel = f[F6];
      c.name = f[F7];
      break;
    case ParamChangeKind::Unknown:
      // Its code and value can still name a sensor's stored value.
      c.newValue = f[F5];
      break;
  }
  return c;
}

const std::array<const char*, 7>& ParamChange::FieldNames() {
  static const std::array<const char*, 7> names{"F_1BAIT", "F_2BAIT", "F_3", "F_4",
                                                "F_5",     "F_6",     "F_7"};
  return names;
}

DbfStatus ParamChange::ReadTable(const std::filesystem::path& tablePath,
                                 std::vector<ParamChange>& out) {
  // out is cleared before the table is opened, so any failed read, NotFound included, leaves it
  // empty.
  out.clear();
  DbfTable table;
  DbfStatus st = table.Open(tablePath.string(), DbfOpenMode::ReadOnly);
  std::vector<DbfRecord> rows;
  if (st.ok()) st = table.Select(DbfQuery(), rows);
  if (!st.ok()) return st;
  out.reserve(rows.size());
  for (const DbfRecord& rec : rows) {
    Fields f;
    for (size_t i = 0; i < f.size(); ++i) f[i] = rec.GetText(FieldNames()[i]);
    out.push_back(Decode(f));
  }
  return st;
}

}  // namespace vorn
