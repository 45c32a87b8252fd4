/*
 * Keeps one table row as a string of raw bytes laid out by a shared DbfLayout, and converts
 * between those bytes and typed values. Every field accessor first runs Check, so a detached
 * record or an out-of-range field gives a failed status or an empty result without touching raw_.
 * Getters slice the field's bytes by offset and width and parse them. Setters validate and format
 * the whole value before Put overwrites the slice, so a refused value leaves the field unchanged.
 * GetValue and SetValue dispatch on the field type to the typed getters and setters.
 */
#include "common/dbf/DbfRecord.h"

#include "common/dbf/DbfText.h"

namespace vorn {

using dbftext::Trim;
using dbftext::TrimRight;

// Without a layout raw_ stays empty, which keeps IsDeleted false and makes every Check fail with
// BadRecord. With one, the row starts as RecordLength spaces: the flag byte is a space and every
// field is blank.
DbfRecord::DbfRecord(std::shared_ptr<const DbfLayout> layout) : layout_(std::move(layout)) {
  if (layout_) raw_.assign(static_cast<size_t>(layout_->RecordLength()), ' ');
}

int DbfRecord::FieldIndex(std::string_view name) const {
  return layout_ ? layout_->FieldIndex(name) : -1;
}

// The op name prefixes the message, so a failure tells which accessor was called. Success requires
// a layout and a field in 0 to field count minus 1, and every caller relies on this before
// indexing Fields().
DbfStatus DbfRecord::Check(int field, const char* op) const {
  if (!layout_)
    return DbfStatus::Fail(DbfError::BadRecord, std::string(op) + ": запись не связана с таблицей");
  if (field < 0 || static_cast<size_t>(field) >= layout_->Fields().size()) {
    return DbfStatus::Fail(DbfError::NoSuchField, std::string(op) + ": нет такого поля в таблице");
  }
  return {};
}

// Does no checks: callers must have passed Check and must pass exactly f.width bytes. A shorter or
// longer string would shift every later field and change the record length.
void DbfRecord::Put(int field, std::string_view bytes) {
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  raw_.replace(static_cast<size_t>(f.offset), static_cast<size_t>(f.width), bytes);
}

// A view into raw, so it is valid only while raw is not modified.
static std::string_view FieldBytes(const std::string& raw, const DbfField& f) {
  return std::string_view(raw).substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width));
}

bool DbfRecord::IsBlank(int field) const {
  // A failed Check counts as blank rather than as an error, so an unknown field name reads as
  // blank.
  if (!Check(field, "IsBlank")) return true;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  return TrimRight(FieldBytes(raw_, f)).find_first_not_of(' ') == std::string_view::npos;
}

std::string DbfRecord::GetText(int field) const {
  if (!Check(field, "GetText")) return {};
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  std::string_view b = FieldBytes(raw_, f);
  // Character fields keep their leading blanks as part of the text. Other types lose both ends, so
  // a right-aligned number "   23" comes back as "23".
  b = f.type == DbfType::Character ? TrimRight(b) : Trim(b);
  return DbfDecodeText(b, layout_->CodePage());
}

std::optional<double> DbfRecord::GetNumber(int field) const {
  if (!Check(field, "GetNumber")) return std::nullopt;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  // The whole slice, blanks included, goes to ParseNumber, and its result is returned as is.
  return dbftext::ParseNumber(FieldBytes(raw_, f));
}

std::optional<DbfDate> DbfRecord::GetDate(int field) const {
  if (!Check(field, "GetDate")) return std::nullopt;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  auto d = DbfDate::FromYmd(FieldBytes(raw_, f));
  // The empty date parses (all spaces or all zeros, per the tests) but is reported as nullopt,
  // like an unparsable one.
  if (!d || d->IsEmpty()) return std::nullopt;
  return d;
}

std::optional<TDateTime> DbfRecord::GetDateTime(int field) const {
  auto d = GetDate(field);
  if (!d) return std::nullopt;
  return d->ToDateTime();
}

std::optional<bool> DbfRecord::GetLogical(int field) const {
  if (!Check(field, "GetLogical")) return std::nullopt;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  // Only the first byte of the field is read. '?', which SetLogical writes for unknown, a space or
  // any other byte gives nullopt.
  switch (raw_[static_cast<size_t>(f.offset)]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
      return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
      return false;
    default:
      return std::nullopt;
  }
}

DbfValue DbfRecord::GetValue(int field) const {
  if (!Check(field, "GetValue")) return {};
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  // Numeric, date and logical fields turn a failed parse into the empty value, so damaged content
  // looks the same as blank content to queries. Character and Memo fields break out to the text
  // path below.
  switch (f.type) {
    case DbfType::Numeric:
    case DbfType::Float: {
      auto v = GetNumber(field);
      return v ? DbfValue::Number(*v) : DbfValue();
    }
    case DbfType::Date: {
      auto d = GetDate(field);
      return d ? DbfValue::Date(*d) : DbfValue();
    }
    case DbfType::Logical: {
      auto v = GetLogical(field);
      return v ? DbfValue::Logical(*v) : DbfValue();
    }
    case DbfType::Character:
    case DbfType::Memo:
      break;
  }
  // A blank text field becomes the empty value rather than an empty Text, which is what lets a
  // condition on the empty value match it.
  if (IsBlank(field)) return {};
  return DbfValue::Text(GetText(field));
}

std::string DbfRecord::GetDisplay(int field) const {
  if (!Check(field, "GetDisplay")) return {};
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  // A date that parses is shown through ToDisplay, e.g. "07.03.2009". One that does not parse
  // falls through to GetText and shows its raw bytes.
  if (f.type == DbfType::Date) {
    auto d = DbfDate::FromYmd(FieldBytes(raw_, f));
    if (d) return d->ToDisplay();
  } else if (f.type == DbfType::Logical) {
    auto v = GetLogical(field);
    return v ? (*v ? "T" : "F") : "";
  }
  // Numbers as stored; a date that is no date shows its raw text.
  return GetText(field);
}

DbfStatus DbfRecord::SetText(int field, std::string_view utf8) {
  if (auto st = Check(field, "SetText"); !st) return st;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  if (f.type != DbfType::Character) {
    return DbfStatus::Fail(DbfError::TypeMismatch, "Поле " + f.name + " не текстовое");
  }
  // The text is encoded before the width test, so width is counted in code-page bytes: "Привет" is
  // 12 UTF-8 bytes but fits a 6-byte cp1251 field.
  auto bytes = DbfEncodeText(utf8, layout_->CodePage());
  if (!bytes) {
    return DbfStatus::Fail(
        DbfError::BadValue,
        "Текст для поля " + f.name + " содержит знаки, которых нет в кодировке таблицы");
  }
  if (bytes->size() > static_cast<size_t>(f.width)) {
    return DbfStatus::Fail(DbfError::ValueTooWide, "Текст длиной " + std::to_string(bytes->size()) +
                                                       " не помещается в поле " + f.name +
                                                       " шириной " + std::to_string(f.width));
  }
  // Pads with spaces to exactly the field width, as Put requires, which also overwrites any longer
  // previous content.
  bytes->resize(static_cast<size_t>(f.width), ' ');
  Put(field, *bytes);
  return {};
}

static DbfStatus NeedNumeric(const DbfField& f) {
  if (f.type == DbfType::Numeric || f.type == DbfType::Float) return {};
  return DbfStatus::Fail(DbfError::TypeMismatch, "Поле " + f.name + " не числовое");
}

// The formatting helpers do not know the field, so a failure message gets its name appended here;
// a success passes untouched.
static DbfStatus WithField(DbfStatus st, const DbfField& f) {
  if (!st) st.text += " (поле " + f.name + ")";
  return st;
}

DbfStatus DbfRecord::SetNumber(int field, double v) {
  if (auto st = Check(field, "SetNumber"); !st) return st;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  if (auto st = NeedNumeric(f); !st) return st;
  std::string text;
  // On failure this returns before Put, so the field keeps its old bytes.
  if (auto st = dbftext::FormatNumber(v, f.width, f.decimals, text); !st) return WithField(st, f);
  Put(field, text);
  return {};
}

DbfStatus DbfRecord::SetNumberText(int field, std::string_view value) {
  if (auto st = Check(field, "SetNumberText"); !st) return st;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  if (auto st = NeedNumeric(f); !st) return st;
  std::string text;
  if (auto st = dbftext::FormatNumberText(value, f.width, f.decimals, text); !st)
    return WithField(st, f);
  Put(field, text);
  return {};
}

DbfStatus DbfRecord::SetDate(int field, const DbfDate& d) {
  if (auto st = Check(field, "SetDate"); !st) return st;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  if (f.type != DbfType::Date)
    return DbfStatus::Fail(DbfError::TypeMismatch, "Поле " + f.name + " не дата");
  // The empty date passes and ToYmd writes it as blanks. Any other date must pass IsValid, so 30
  // February is refused.
  if (!d.IsEmpty() && !d.IsValid()) {
    return DbfStatus::Fail(DbfError::BadValue, "Неправильная дата для поля " + f.name);
  }
  Put(field, d.ToYmd());
  return {};
}

DbfStatus DbfRecord::SetDateTime(int field, TDateTime dt) {
  DbfDate d = DbfDate::FromDateTime(dt);
  // An empty result from FromDateTime is treated as a bad input, so this setter never blanks a
  // field. Check runs first so that the message can name the field without indexing out of range.
  if (d.IsEmpty()) {
    if (auto st = Check(field, "SetDateTime"); !st) return st;
    return DbfStatus::Fail(
        DbfError::BadValue,
        "Неправильная дата для поля " + layout_->Fields()[static_cast<size_t>(field)].name);
  }
  return SetDate(field, d);
}

DbfStatus DbfRecord::SetLogical(int field, std::optional<bool> v) {
  if (auto st = Check(field, "SetLogical"); !st) return st;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  if (f.type != DbfType::Logical)
    return DbfStatus::Fail(DbfError::TypeMismatch, "Поле " + f.name + " не логическое");
  // Unknown (nullopt) is stored as '?', which GetLogical reads back as nullopt.
  Put(field, v ? (*v ? "T" : "F") : "?");
  return {};
}

DbfStatus DbfRecord::SetBlank(int field) {
  if (auto st = Check(field, "SetBlank"); !st) return st;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  Put(field, std::string(static_cast<size_t>(f.width), ' '));
  return {};
}

DbfStatus DbfRecord::SetValue(int field, const DbfValue& v) {
  if (auto st = Check(field, "SetValue"); !st) return st;
  const DbfField& f = layout_->Fields()[static_cast<size_t>(field)];
  // The empty value blanks a field of any type, Memo included, before the type switch.
  if (v.IsEmpty()) return SetBlank(field);
  switch (f.type) {
    case DbfType::Character:
      if (v.IsText()) return SetText(field, v.AsText());
      break;
    case DbfType::Numeric:
    case DbfType::Float:
      if (v.IsNumber()) return SetNumber(field, v.AsNumber());
      // A text value for a numeric field goes through SetNumberText, so decimal strings are
      // rounded without passing through a double.
      if (v.IsText()) return SetNumberText(field, v.AsText());
      break;
    case DbfType::Date:
      if (v.IsDate()) return SetDate(field, v.AsDate());
      break;
    case DbfType::Logical:
      if (v.IsLogical()) return SetLogical(field, v.AsLogical());
      break;
    case DbfType::Memo:
      return DbfStatus::Fail(DbfError::TypeMismatch,
                             "Поле " + f.name + " (примечание) только для чтения");
  }
  // Reached when the value's kind does not fit the field type, e.g. a date value for a Character
  // field.
  return DbfStatus::Fail(DbfError::TypeMismatch, "Значение не подходит к типу поля " + f.name);
}

}  // namespace vorn
