#pragma once
// Field layout of one table: shared by the table and every record it hands out.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/dbf/DbfCodePage.h"
#include "common/dbf/DbfField.h"

namespace vorn {

class DbfLayout {
 public:
  DbfLayout(std::vector<DbfField> fields, DbfCodePage cp);

  const std::vector<DbfField>& Fields() const { return fields_; }
  int RecordLength() const { return recordLength_; }  // deletion flag included
  DbfCodePage CodePage() const { return codePage_; }
  // Case-insensitive; -1 when there is no such field.
  int FieldIndex(std::string_view name) const;

 private:
  std::vector<DbfField> fields_;
  std::unordered_map<std::string, int> byName_;
  int recordLength_ = 1;
  DbfCodePage codePage_;
};

}  // namespace vorn
