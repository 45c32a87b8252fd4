#pragma once
// Results of the dBase engine: a small closed code plus the text for the user.
#include <string>

namespace vorn {

enum class DbfError {
  Ok = 0,
  NotFound,       // the file does not exist
  AlreadyExists,  // create refused to replace a file
  Io,             // the system refused a read, write, rename...
  BadHeader,      // header or field descriptors are not a dBase table
  BadSchema,      // a field definition given to Create is not valid
  NoSuchField,    // field name or index unknown
  TypeMismatch,   // value of the wrong kind for the field
  ValueTooWide,   // value does not fit the field's width
  BadValue,       // not a number / date / text the field can hold
  BadRecord,      // record number outside the table, or record of another table
  NotOpen,        // operation on a closed table
  ReadOnly,       // write on a table opened for reading
};

struct DbfStatus {
  DbfError code = DbfError::Ok;
  std::string text;  // empty when ok

  bool ok() const { return code == DbfError::Ok; }
  explicit operator bool() const { return ok(); }
  static DbfStatus Success() { return {}; }
  static DbfStatus Fail(DbfError c, std::string t) { return DbfStatus{c, std::move(t)}; }
};

}  // namespace vorn
