/*
 * Turns the bytes of chosen fields into byte-string keys, so that field bytes meaning the same
 * value give the same key, and keeps in-memory maps from those keys to row numbers. Get builds a
 * map for one field list by scanning the live rows of the file, caches it, and returns the cached
 * one on later calls for the same list. Add and Remove keep every cached map in step with row
 * writes. ValueKey makes the key of a query value the same way, so a lookup built from query
 * values finds the rows that hold them.
 */
#include "common/dbf/DbfKeyIndex.h"

#include <algorithm>

#include "common/dbf/DbfDate.h"
#include "common/dbf/DbfFile.h"
#include "common/dbf/DbfRecord.h"
#include "common/dbf/DbfText.h"

namespace vorn {

namespace {

// Index key of one field: values that compare equal give equal keys.
void AppendKeyPart(std::string& key, const DbfField& f, std::string_view bytes) {
  // An empty part stands for blank or unknown; its zero length in the prefix keeps it apart from
  // every real value.
  std::string part;
  switch (f.type) {
    case DbfType::Numeric:
    case DbfType::Float: {
      auto v = dbftext::ParseNumber(bytes);
      if (v) {
        // -0.0 == 0 is true, so negative zero is stored as +0.0 and both give one byte pattern;
        // the key holds the double itself, so "  1.50" and "   1.5" match.
        double x = *v == 0 ? 0.0 : *v;
        // The leading tag makes a number's part non-empty, so a blank field (empty part) never
        // equals zero.
        part.assign(1, '\1');
        part.append(reinterpret_cast<const char*>(&x), sizeof x);
      }
      break;
    }
    case DbfType::Date: {
      // Text that does not parse as a date keeps its own bytes under tag 2, so it cannot equal a
      // real date; an empty date gives an empty part, like a blank field.
      auto d = DbfDate::FromYmd(bytes);
      if (!d)
        part = "\2" + std::string(bytes);
      else if (!d->IsEmpty())
        part = "\1" + d->ToYmd();
      break;
    }
    case DbfType::Logical: {
      // T/t/Y/y become "T" and F/f/N/n become "F"; any other byte, such as '?', is treated as
      // blank.
      char c = bytes.empty() ? ' ' : bytes[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
        part = "T";
      else if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
        part = "F";
      break;
    }
    case DbfType::Character:
    case DbfType::Memo: {
      // Only trailing padding is dropped; leading blanks and letter case still count, and an
      // all-blank text gives an empty part.
      std::string_view t = dbftext::TrimRight(bytes);
      if (t.find_first_not_of(' ') != std::string_view::npos) part = "\1" + std::string(t);
      break;
    }
  }
  // A two-byte low-first length goes before each part, so parts of adjacent fields cannot run into
  // each other. Example: part "\1ab" (3 bytes) is written as 3, 0, "\1ab".
  key += static_cast<char>(part.size() & 0xFF);
  key += static_cast<char>(part.size() >> 8);
  key += part;
}

}  // namespace

// Appends to `fields` without clearing it; an empty key list or an unknown name fails, and nothing
// after the failing name is added.
DbfStatus DbfKeyIndex::KeyFields(const std::vector<std::string>& key,
                                 std::vector<int>& fields) const {
  if (!file_.IsOpen()) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (key.empty())
    return DbfStatus::Fail(DbfError::NoSuchField, "Не задан ключ для таблицы " + file_.Name());
  for (const std::string& k : key) {
    int f = file_.Layout()->FieldIndex(k);
    if (f < 0)
      return DbfStatus::Fail(DbfError::NoSuchField, "Нет поля " + k + " в таблице " + file_.Name());
    fields.push_back(f);
  }
  return {};
}

// The cached list must equal `fields` exactly, order included. The query engine sorts its lists
// first, so that the same set of fields gives one index.
DbfStatus DbfKeyIndex::Get(std::vector<int> fields, Index*& out) {
  for (auto& ix : indexes_) {
    if (ix->fields == fields) {
      out = ix.get();
      return {};
    }
  }
  auto ix = std::make_unique<Index>();
  ix->fields = std::move(fields);
  // The scan runs in file order, so each row list comes out in ascending order with no sorting.
  ix->rows.reserve(file_.Count());
  auto st = file_.Scan([&](uint32_t recNo, std::string_view raw) {
    // Deleted and damaged rows are left out; Live also records damaged rows as they are met.
    if (file_.Live(recNo, raw)) ix->rows[Key(*ix, raw)].push_back(recNo);
    return true;
  });
  // On a read failure the half-built index is dropped and is not cached.
  if (!st) return st;
  indexes_.push_back(std::move(ix));
  out = indexes_.back().get();
  return {};
}

std::string DbfKeyIndex::Key(const Index& ix, std::string_view raw) const {
  return RowKey(*file_.Layout(), ix.fields, raw);
}

void DbfKeyIndex::Add(uint32_t recNo, std::string_view raw, const Index* skip) {
  for (auto& ix : indexes_) {
    if (ix.get() == skip) continue;
    auto& v = ix->rows[Key(*ix, raw)];
    // upper_bound keeps the list ascending when a row number is inserted out of order.
    v.insert(std::upper_bound(v.begin(), v.end(), recNo), recNo);
  }
}

// `raw` must be the bytes the row had when it was indexed, or its key is not found and nothing is
// removed.
void DbfKeyIndex::Remove(uint32_t recNo, std::string_view raw, const Index* skip) {
  for (auto& ix : indexes_) {
    if (ix.get() == skip) continue;
    auto it = ix->rows.find(Key(*ix, raw));
    if (it == ix->rows.end()) continue;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), recNo), v.end());
    // An emptied entry is erased, so a lookup of that key misses instead of finding an empty list.
    if (v.empty()) ix->rows.erase(it);
  }
}

std::string DbfKeyIndex::RowKey(const DbfLayout& layout, const std::vector<int>& fields,
                                std::string_view raw) {
  std::string key;
  for (int f : fields) {
    // Field offsets start at 1, after the deletion flag, so `raw` is a whole record including its
    // flag byte.
    const DbfField& fd = layout.Fields()[static_cast<size_t>(f)];
    AppendKeyPart(key, fd,
                  raw.substr(static_cast<size_t>(fd.offset), static_cast<size_t>(fd.width)));
  }
  return key;
}

std::optional<std::string> DbfKeyIndex::ValueKey(const std::shared_ptr<const DbfLayout>& layout,
                                                 int field, const DbfValue& v) {
  DbfRecord probe(layout);
  // SetValue fails when the value does not fit the field, e.g. 1000 in a 3-wide number or "abc" in
  // a 2-wide text; then no row can hold it.
  if (!probe.SetValue(field, v)) return std::nullopt;
  const DbfField& f = layout->Fields()[static_cast<size_t>(field)];
  if ((f.type == DbfType::Numeric || f.type == DbfType::Float) && v.IsNumber()) {
    // Compare with the value itself, not with its rounding to the field.
    double x = v.AsNumber() == 0 ? 0.0 : v.AsNumber();
    std::string part = "\1";
    part.append(reinterpret_cast<const char*>(&x), sizeof x);
    std::string key;
    // part is 9 bytes (tag plus double), so the prefix is 9 then 0, the same two bytes
    // AppendKeyPart writes.
    key += static_cast<char>(part.size());
    key += '\0';
    return key + part;
  }
  std::string key;
  // Other types go through the field's stored form, so Text("ab") is padded exactly as a stored
  // "ab  " is.
  AppendKeyPart(key, f,
                std::string_view(probe.Raw())
                    .substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)));
  return key;
}

}  // namespace vorn
