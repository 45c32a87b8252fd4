#pragma once
// Internal to the dBase engine, not for its users (they have DbfTable).
// Rows of one open table by the values of a list of fields, held in memory:
// built by a scan on first use, then kept in step by every write.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/dbf/DbfError.h"
#include "common/dbf/DbfLayout.h"
#include "common/dbf/DbfValue.h"

namespace vorn {

class DbfFile;

class DbfKeyIndex {
 public:
  // One list of fields; deleted and damaged rows are left out.
  struct Index {
    std::vector<int> fields;
    std::unordered_map<std::string, std::vector<uint32_t>> rows;  // ascending row numbers
  };

  explicit DbfKeyIndex(const DbfFile& file) : file_(file) {}

  // Field numbers of the key's field names.
  DbfStatus KeyFields(const std::vector<std::string>& key, std::vector<int>& fields) const;
  // The index over `fields`, built on the first call for them.
  DbfStatus Get(std::vector<int> fields, Index*& out);
  std::string Key(const Index& ix, std::string_view raw) const;  // RowKey over ix's fields

  // `skip`: an index that has the change already (the row kept its key there).
  void Add(uint32_t recNo, std::string_view raw, const Index* skip = nullptr);
  void Remove(uint32_t recNo, std::string_view raw, const Index* skip = nullptr);
  size_t Size() const { return indexes_.size(); }
  void Clear() { indexes_.clear(); }  // row numbers have changed

  // Key of a raw record over `fields`: values that compare equal give equal keys.
  static std::string RowKey(const DbfLayout& layout, const std::vector<int>& fields,
                            std::string_view raw);
  // Key part of an equality value on `field`, made the way row keys are, so
  // that a lookup finds the rows holding the value; nullopt when no row can.
  static std::optional<std::string> ValueKey(const std::shared_ptr<const DbfLayout>& layout,
                                             int field, const DbfValue& v);

 private:
  const DbfFile& file_;
  std::vector<std::unique_ptr<Index>> indexes_;  // kept in place: callers hold Index pointers
};

}  // namespace vorn
