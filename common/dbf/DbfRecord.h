#pragma once
// One row of a table as its raw bytes, with typed access in UTF-8.
// Setters check the value against the field and leave the field unchanged
// when it does not fit.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "common/dbf/DbfDate.h"
#include "common/dbf/DbfError.h"
#include "common/dbf/DbfLayout.h"
#include "common/dbf/DbfValue.h"

namespace vorn {

class DbfRecord {
 public:
  DbfRecord() = default;  // detached: every access fails with BadRecord
  explicit DbfRecord(std::shared_ptr<const DbfLayout> layout);  // all fields blank

  bool IsAttached() const { return layout_ != nullptr; }
  const DbfLayout* Layout() const { return layout_.get(); }
  int64_t RecNo() const { return recNo_; }  // 0-based row in the file, -1 when new
  bool IsDeleted() const { return !raw_.empty() && raw_[0] == '*'; }
  int FieldIndex(std::string_view name) const;

  // Reading. A field is blank when it holds spaces only.
  bool IsBlank(int field) const;
  bool IsBlank(std::string_view name) const { return IsBlank(FieldIndex(name)); }
  // Field content decoded to UTF-8, trailing blanks cut (leading ones too for
  // numbers). Dates come as stored ("20090307").
  std::string GetText(int field) const;
  std::string GetText(std::string_view name) const { return GetText(FieldIndex(name)); }
  // Numeric value; nullopt when the field is blank or not a number.
  std::optional<double> GetNumber(int field) const;
  std::optional<double> GetNumber(std::string_view name) const {
    return GetNumber(FieldIndex(name));
  }
  // Date value; nullopt when blank or not a date.
  std::optional<DbfDate> GetDate(int field) const;
  std::optional<DbfDate> GetDate(std::string_view name) const { return GetDate(FieldIndex(name)); }
  std::optional<TDateTime> GetDateTime(int field) const;
  std::optional<TDateTime> GetDateTime(std::string_view name) const {
    return GetDateTime(FieldIndex(name));
  }
  std::optional<bool> GetLogical(int field) const;
  std::optional<bool> GetLogical(std::string_view name) const {
    return GetLogical(FieldIndex(name));
  }
  // The field as a typed value (empty when blank); the form queries compare.
  DbfValue GetValue(int field) const;
  // Text for listings: numbers as stored, dates "07.03.2009", logicals T/F.
  std::string GetDisplay(int field) const;

  // Writing.
  DbfStatus SetText(int field, std::string_view utf8);  // C fields; too long is an error
  DbfStatus SetText(std::string_view name, std::string_view utf8) {
    return SetText(FieldIndex(name), utf8);
  }
  // N/F fields: right-aligned with the field's decimals; too wide is an error.
  DbfStatus SetNumber(int field, double v);
  DbfStatus SetNumber(std::string_view name, double v) { return SetNumber(FieldIndex(name), v); }
  // N/F fields from a decimal text ("12.5", "-3"); rounded (half away from
  // zero) to the field's decimals without passing through a double.
  DbfStatus SetNumberText(int field, std::string_view text);
  DbfStatus SetNumberText(std::string_view name, std::string_view text) {
    return SetNumberText(FieldIndex(name), text);
  }
  DbfStatus SetDate(int field, const DbfDate& d);  // the empty date is allowed
  DbfStatus SetDate(std::string_view name, const DbfDate& d) {
    return SetDate(FieldIndex(name), d);
  }
  DbfStatus SetDateTime(int field, TDateTime dt);  // the day part is stored
  DbfStatus SetDateTime(std::string_view name, TDateTime dt) {
    return SetDateTime(FieldIndex(name), dt);
  }
  DbfStatus SetLogical(int field, std::optional<bool> v);
  DbfStatus SetLogical(std::string_view name, std::optional<bool> v) {
    return SetLogical(FieldIndex(name), v);
  }
  // Any field from a typed value of a matching kind; the empty value blanks it.
  DbfStatus SetValue(int field, const DbfValue& v);
  DbfStatus SetBlank(int field);

  // Raw bytes of the whole record (deletion flag first), in the file's code page.
  const std::string& Raw() const { return raw_; }

 private:
  friend class DbfTable;
  DbfStatus Check(int field, const char* op) const;
  void Put(int field, std::string_view bytes);  // bytes already of the field's width

  std::shared_ptr<const DbfLayout> layout_;
  std::string raw_;
  int64_t recNo_ = -1;
};

}  // namespace vorn
