#include "common/dbf/DbfLayout.h"

#include "common/dbf/DbfText.h"

namespace vorn {

DbfLayout::DbfLayout(std::vector<DbfField> fields, DbfCodePage cp)
    : fields_(std::move(fields)), codePage_(cp) {
  int offset = 1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i].offset = offset;
    offset += fields_[i].width;
    // A duplicated name (other tools allow it) finds its first field.
    byName_.emplace(dbftext::FoldCase(fields_[i].name), static_cast<int>(i));
  }
  recordLength_ = offset;
}

int DbfLayout::FieldIndex(std::string_view name) const {
  auto it = byName_.find(dbftext::FoldCase(name));
  return it == byName_.end() ? -1 : it->second;
}

}  // namespace vorn
