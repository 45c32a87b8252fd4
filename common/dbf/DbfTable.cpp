#include "common/dbf/DbfTable.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "common/Bytes.h"
#include "common/dbf/DbfText.h"

namespace vorn {

namespace {

constexpr char kEof = 0x1A;
constexpr uint8_t kHeaderEnd = 0x0D;
constexpr size_t kScanChunk = 1 << 20;

std::string BaseName(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string DirName(const std::string& path) {
  size_t p = path.rfind('/');
  if (p == std::string::npos) return ".";
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string SysError() { return std::strerror(errno); }

bool ReadAt(int fd, void* buf, size_t n, off_t off) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, off);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

bool WriteAt(int fd, const void* buf, size_t n, off_t off) {
  const auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    ssize_t r = ::pwrite(fd, p, n, off);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

void SyncDir(const std::string& dir) {
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void PutToday(uint8_t* p) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  p[0] = static_cast<uint8_t>(tm.tm_year % 256);
  p[1] = static_cast<uint8_t>(tm.tm_mon + 1);
  p[2] = static_cast<uint8_t>(tm.tm_mday);
}

// Puts `from` under the name `to` unless `to` exists; `from` may stay behind.
// link() is atomic; file systems without hard links get a rename that
// refuses to replace, or at last a checked plain rename.
bool LinkNoReplace(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (::access(to.c_str(), F_OK) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool KnownVersion(uint8_t v) {
  // dBase III/IV and FoxBase (low bits 3, memo flags above), Visual FoxPro,
  // FoxPro with memo.
  return (v & 0x07) == 0x03 || v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB;
}

bool ValidFieldName(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Index key of one field: values that compare equal give equal keys.
void AppendKeyPart(std::string& key, const DbfField& f, std::string_view bytes) {
  std::string part;
  switch (f.type) {
    case DbfType::Numeric:
    case DbfType::Float: {
      auto v = dbftext::ParseNumber(bytes);
      if (v) {
        double x = *v == 0 ? 0.0 : *v;
        part.assign(1, '\1');
        part.append(reinterpret_cast<const char*>(&x), sizeof x);
      }
      break;
    }
    case DbfType::Date: {
      auto d = DbfDate::FromYmd(bytes);
      if (!d)
        part = "\2" + std::string(bytes);
      else if (!d->IsEmpty())
        part = "\1" + d->ToYmd();
      break;
    }
    case DbfType::Logical: {
      char c = bytes.empty() ? ' ' : bytes[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y')
        part = "T";
      else if (c == 'F' || c == 'f' || c == 'N' || c == 'n')
        part = "F";
      break;
    }
    case DbfType::Character:
    case DbfType::Memo: {
      std::string_view t = dbftext::TrimRight(bytes);
      if (t.find_first_not_of(' ') != std::string_view::npos) part = "\1" + std::string(t);
      break;
    }
  }
  key += static_cast<char>(part.size() & 0xFF);
  key += static_cast<char>(part.size() >> 8);
  key += part;
}

struct Cond {
  int field = -1;
  DbfOp op = DbfOp::Eq;
  DbfValue value;
};

int CompareValues(const DbfValue& a, const DbfValue& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() == b.IsEmpty() ? 0 : (a.IsEmpty() ? -1 : 1);
  if (a.IsNumber() && b.IsNumber())
    return a.AsNumber() < b.AsNumber() ? -1 : a.AsNumber() > b.AsNumber() ? 1 : 0;
  if (a.IsDate() && b.IsDate())
    return a.AsDate() < b.AsDate() ? -1 : a.AsDate() > b.AsDate() ? 1 : 0;
  if (a.IsLogical() && b.IsLogical())
    return static_cast<int>(a.AsLogical()) - static_cast<int>(b.AsLogical());
  if (a.IsText() && b.IsText()) {
    int c = dbftext::TrimRight(a.AsText()).compare(dbftext::TrimRight(b.AsText()));
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return 0;
}

bool Matches(const DbfRecord& rec, const Cond& c) {
  DbfValue fv = rec.GetValue(c.field);
  if (c.value.IsEmpty()) return (c.op == DbfOp::Eq) == fv.IsEmpty();
  if (fv.IsEmpty()) return false;
  if (c.op == DbfOp::EqNoCase) {
    return dbftext::FoldCase(dbftext::TrimRight(fv.AsText())) ==
           dbftext::FoldCase(dbftext::TrimRight(c.value.AsText()));
  }
  int r = CompareValues(fv, c.value);
  switch (c.op) {
    case DbfOp::Eq:
      return r == 0;
    case DbfOp::Ne:
      return r != 0;
    case DbfOp::Lt:
      return r < 0;
    case DbfOp::Le:
      return r <= 0;
    case DbfOp::Gt:
      return r > 0;
    case DbfOp::Ge:
      return r >= 0;
    case DbfOp::EqNoCase:
      break;
  }
  return false;
}

}  // namespace

struct DbfTable::Impl {
  struct Index {
    std::vector<int> fields;
    std::unordered_map<std::string, std::vector<uint32_t>> rows;  // ascending row numbers
  };

  int fd = -1;
  std::string path;
  DbfOpenMode mode = DbfOpenMode::ReadOnly;
  std::shared_ptr<const DbfLayout> layout;
  uint32_t headerLen = 0;
  uint32_t recLen = 0;
  uint32_t count = 0;
  std::vector<std::string> warnings;
  mutable std::vector<std::unique_ptr<Index>> indexes;

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  std::string Name() const { return BaseName(path); }
  off_t RowOffset(uint32_t recNo) const {
    return static_cast<off_t>(headerLen) + static_cast<off_t>(recNo) * recLen;
  }

  DbfStatus IoFail(const std::string& what) const {
    return DbfStatus::Fail(DbfError::Io, what + " " + Name() + ": " + SysError());
  }

  DbfStatus WriteCount() {
    uint8_t h[7];
    PutToday(h);
    PutU32(h + 3, count);
    if (!WriteAt(fd, h, sizeof h, 1)) return IoFail("Ошибка записи заголовка таблицы");
    return {};
  }

  std::string Key(const Index& ix, std::string_view raw) const {
    std::string key;
    for (int f : ix.fields) {
      const DbfField& fd = layout->Fields()[static_cast<size_t>(f)];
      AppendKeyPart(key, fd,
                    raw.substr(static_cast<size_t>(fd.offset), static_cast<size_t>(fd.width)));
    }
    return key;
  }

  // Calls fn(recNo, raw) for every row in file order until fn returns false.
  template <class Fn>
  DbfStatus Scan(Fn fn) const {
    const uint32_t perChunk = std::max<uint32_t>(1, static_cast<uint32_t>(kScanChunk / recLen));
    std::string buf;
    for (uint32_t first = 0; first < count; first += perChunk) {
      uint32_t n = std::min(perChunk, count - first);
      buf.resize(static_cast<size_t>(n) * recLen);
      if (!ReadAt(fd, buf.data(), buf.size(), RowOffset(first)))
        return IoFail("Ошибка чтения таблицы");
      for (uint32_t i = 0; i < n; ++i) {
        if (!fn(first + i, std::string_view(buf).substr(static_cast<size_t>(i) * recLen, recLen)))
          return {};
      }
    }
    return {};
  }

  DbfStatus GetIndex(std::vector<int> fields, Index*& out) const {
    for (auto& ix : indexes) {
      if (ix->fields == fields) {
        out = ix.get();
        return {};
      }
    }
    auto ix = std::make_unique<Index>();
    ix->fields = std::move(fields);
    ix->rows.reserve(count);
    auto st = Scan([&](uint32_t recNo, std::string_view raw) {
      if (raw[0] != '*') ix->rows[Key(*ix, raw)].push_back(recNo);
      return true;
    });
    if (!st) return st;
    indexes.push_back(std::move(ix));
    out = indexes.back().get();
    return {};
  }

  void IndexAdd(uint32_t recNo, std::string_view raw, const Index* skip = nullptr) {
    for (auto& ix : indexes) {
      if (ix.get() == skip) continue;
      auto& v = ix->rows[Key(*ix, raw)];
      v.insert(std::upper_bound(v.begin(), v.end(), recNo), recNo);
    }
  }

  void IndexRemove(uint32_t recNo, std::string_view raw, const Index* skip = nullptr) {
    for (auto& ix : indexes) {
      if (ix.get() == skip) continue;
      auto it = ix->rows.find(Key(*ix, raw));
      if (it == ix->rows.end()) continue;
      auto& v = it->second;
      v.erase(std::remove(v.begin(), v.end(), recNo), v.end());
      if (v.empty()) ix->rows.erase(it);
    }
  }

  DbfStatus CheckWritable() const {
    if (fd < 0) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
    if (mode != DbfOpenMode::ReadWrite) {
      return DbfStatus::Fail(DbfError::ReadOnly,
                             "Таблица " + Name() + " открыта только для чтения");
    }
    return {};
  }

  DbfStatus CheckRecord(const DbfRecord& rec) const {
    const DbfLayout* l = rec.Layout();
    if (l == layout.get()) return {};
    bool same = l != nullptr && l->CodePage() == layout->CodePage() &&
                l->Fields().size() == layout->Fields().size();
    for (size_t i = 0; same && i < l->Fields().size(); ++i) {
      const DbfField& a = l->Fields()[i];
      const DbfField& b = layout->Fields()[i];
      same = a.name == b.name && a.type == b.type && a.width == b.width && a.decimals == b.decimals;
    }
    if (!same)
      return DbfStatus::Fail(DbfError::BadRecord, "Запись не подходит к таблице " + Name());
    return {};
  }

  DbfStatus ReadRaw(uint32_t recNo, std::string& raw) const {
    if (fd < 0) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
    if (recNo >= count) {
      return DbfStatus::Fail(DbfError::BadRecord,
                             "Нет записи " + std::to_string(recNo + 1) + " в таблице " + Name());
    }
    raw.resize(recLen);
    if (!ReadAt(fd, raw.data(), recLen, RowOffset(recNo))) return IoFail("Ошибка чтения таблицы");
    return {};
  }

  DbfStatus AppendRaw(std::string_view raw, uint32_t& recNo) {
    std::string buf(raw);
    buf[0] = ' ';
    buf += kEof;
    off_t off = RowOffset(count);
    if (!WriteAt(fd, buf.data(), buf.size(), off)) {
      DbfStatus st = IoFail("Ошибка добавления записи в таблицу");
      // Take back a partial row so the file ends as before.
      if (::ftruncate(fd, off) == 0) WriteAt(fd, &kEof, 1, off);
      return st;
    }
    recNo = count++;
    IndexAdd(recNo, buf);
    // Should this fail, the row is already whole on disk and the next open
    // takes it in.
    return WriteCount();
  }

  DbfStatus UpdateRaw(uint32_t recNo, std::string_view raw, const Index* unchanged) {
    bool otherIndexes = indexes.size() > (unchanged ? 1u : 0u);
    std::string old;
    if (otherIndexes) {
      if (auto st = ReadRaw(recNo, old); !st) return st;
    } else if (recNo >= count) {
      return DbfStatus::Fail(DbfError::BadRecord,
                             "Нет записи " + std::to_string(recNo + 1) + " в таблице " + Name());
    }
    // The deletion flag stays as it is: only the fields are rewritten.
    if (!WriteAt(fd, raw.data() + 1, recLen - 1, RowOffset(recNo) + 1))
      return IoFail("Ошибка записи в таблицу");
    if (otherIndexes && old[0] != '*') {
      IndexRemove(recNo, old, unchanged);
      std::string now(raw);
      now[0] = old[0];
      IndexAdd(recNo, now, unchanged);
    }
    return {};
  }

  DbfStatus SetFlag(uint32_t recNo, bool deleted) {
    std::string raw;
    if (auto st = ReadRaw(recNo, raw); !st) return st;
    bool was = raw[0] == '*';
    if (was == deleted) return {};
    char flag = deleted ? '*' : ' ';
    if (!WriteAt(fd, &flag, 1, RowOffset(recNo))) return IoFail("Ошибка записи в таблицу");
    if (deleted) {
      IndexRemove(recNo, raw);
    } else {
      raw[0] = ' ';
      IndexAdd(recNo, raw);
    }
    return {};
  }

  DbfStatus Resolve(const DbfQuery& q, std::vector<Cond>& conds,
                    std::vector<std::pair<int, bool>>& order) const {
    if (fd < 0) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
    for (const DbfCondition& c : q.Conditions()) {
      Cond r;
      r.field = layout->FieldIndex(c.field);
      r.op = c.op;
      r.value = c.value;
      if (r.field < 0)
        return DbfStatus::Fail(DbfError::NoSuchField,
                               "Нет поля " + c.field + " в таблице " + Name());
      const DbfField& f = layout->Fields()[static_cast<size_t>(r.field)];
      const DbfValue& v = c.value;
      bool ok = false;
      bool isText = f.type == DbfType::Character || f.type == DbfType::Memo;
      if (isText && v.IsText() && dbftext::TrimRight(v.AsText()).empty() && c.op != DbfOp::Lt &&
          c.op != DbfOp::Le && c.op != DbfOp::Gt && c.op != DbfOp::Ge) {
        // A blank text is stored as a blank field: compare as such.
        r.value = DbfValue();
        r.op = c.op == DbfOp::Ne ? DbfOp::Ne : DbfOp::Eq;
        ok = true;
      } else if (v.IsEmpty()) {
        ok = c.op == DbfOp::Eq || c.op == DbfOp::Ne;
      } else if (c.op == DbfOp::EqNoCase) {
        ok = v.IsText() && (f.type == DbfType::Character || f.type == DbfType::Memo);
      } else {
        switch (f.type) {
          case DbfType::Character:
          case DbfType::Memo:
            ok = v.IsText();
            if (ok) r.value = DbfValue::Text(std::string(dbftext::TrimRight(v.AsText())));
            break;
          case DbfType::Numeric:
          case DbfType::Float:
            if (v.IsText()) {
              // Statements quote numbers too: '5' compares as 5.
              auto n = dbftext::ParseNumber(v.AsText());
              if (n) r.value = DbfValue::Number(*n);
              ok = n.has_value();
            } else {
              ok = v.IsNumber();
            }
            break;
          case DbfType::Date:
            ok = v.IsDate();
            break;
          case DbfType::Logical:
            ok = v.IsLogical();
            break;
        }
      }
      if (!ok) {
        return DbfStatus::Fail(DbfError::TypeMismatch,
                               "Значение " + v.ToDisplay() + " не подходит к полю " + c.field);
      }
      conds.push_back(std::move(r));
    }
    for (const DbfOrder& o : q.Order()) {
      int f = layout->FieldIndex(o.field);
      if (f < 0)
        return DbfStatus::Fail(DbfError::NoSuchField,
                               "Нет поля " + o.field + " в таблице " + Name());
      order.emplace_back(f, o.descending);
    }
    return {};
  }

  // Key of an equality value, built the way row keys are; nullopt when no
  // row can hold the value.
  std::optional<std::string> ValueKeyPart(int field, const DbfValue& v) const {
    DbfRecord probe(layout);
    if (!probe.SetValue(field, v)) return std::nullopt;
    const DbfField& f = layout->Fields()[static_cast<size_t>(field)];
    if ((f.type == DbfType::Numeric || f.type == DbfType::Float) && v.IsNumber()) {
      // Compare with the value itself, not with its rounding to the field.
      double x = v.AsNumber() == 0 ? 0.0 : v.AsNumber();
      std::string part = "\1";
      part.append(reinterpret_cast<const char*>(&x), sizeof x);
      std::string key;
      key += static_cast<char>(part.size());
      key += '\0';
      return key + part;
    }
    std::string key;
    AppendKeyPart(key, f,
                  std::string_view(probe.Raw())
                      .substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.width)));
    return key;
  }

  DbfStatus Run(const DbfQuery& q, std::vector<DbfRecord>& rows) const {
    rows.clear();
    std::vector<Cond> conds;
    std::vector<std::pair<int, bool>> order;
    if (auto st = Resolve(q, conds, order); !st) return st;
    auto keep = [&](uint32_t recNo, std::string_view raw) {
      if (raw[0] == '*') return;
      DbfRecord rec(layout);
      rec.raw_.assign(raw);
      rec.recNo_ = recNo;
      for (const Cond& c : conds) {
        if (!Matches(rec, c)) return;
      }
      rows.push_back(std::move(rec));
    };
    // Equality conditions are answered from an index over their fields.
    std::vector<int> eqFields;
    for (const Cond& c : conds) {
      if (c.op == DbfOp::Eq && !c.value.IsEmpty()) eqFields.push_back(c.field);
    }
    std::sort(eqFields.begin(), eqFields.end());
    eqFields.erase(std::unique(eqFields.begin(), eqFields.end()), eqFields.end());
    if (!eqFields.empty()) {
      Index* ix = nullptr;
      if (auto st = GetIndex(eqFields, ix); !st) return st;
      std::string key;
      bool possible = true;
      for (int f : eqFields) {
        // With two equalities on one field the first decides; the filter checks both.
        auto c = std::find_if(conds.begin(), conds.end(), [&](const Cond& x) {
          return x.field == f && x.op == DbfOp::Eq && !x.value.IsEmpty();
        });
        auto part = ValueKeyPart(f, c->value);
        if (!part) {
          possible = false;
          break;
        }
        key += *part;
      }
      if (possible) {
        auto it = ix->rows.find(key);
        if (it != ix->rows.end()) {
          std::string raw;
          for (uint32_t recNo : it->second) {
            if (auto st = ReadRaw(recNo, raw); !st) return st;
            keep(recNo, raw);
          }
        }
      }
    } else {
      auto st = Scan([&](uint32_t recNo, std::string_view raw) {
        keep(recNo, raw);
        return true;
      });
      if (!st) return st;
    }
    if (!order.empty()) {
      std::stable_sort(rows.begin(), rows.end(), [&](const DbfRecord& a, const DbfRecord& b) {
        for (auto [f, desc] : order) {
          int c = CompareValues(a.GetValue(f), b.GetValue(f));
          if (c != 0) return desc ? c > 0 : c < 0;
        }
        return false;
      });
    }
    if (q.LimitCount() > 0 && rows.size() > q.LimitCount()) rows.resize(q.LimitCount());
    return {};
  }

  DbfStatus KeyFields(const std::vector<std::string>& key, std::vector<int>& fields) const {
    if (fd < 0) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
    if (key.empty())
      return DbfStatus::Fail(DbfError::NoSuchField, "Не задан ключ для таблицы " + Name());
    for (const std::string& k : key) {
      int f = layout->FieldIndex(k);
      if (f < 0)
        return DbfStatus::Fail(DbfError::NoSuchField, "Нет поля " + k + " в таблице " + Name());
      fields.push_back(f);
    }
    return {};
  }

  DbfStatus ParseHeader(const std::string& hdr, uint64_t fileSize, std::vector<DbfField>& fields);
  DbfStatus Reconcile(uint64_t fileSize, uint32_t headerCount);
};

DbfStatus DbfTable::Impl::ParseHeader(const std::string& hdr, uint64_t fileSize,
                                      std::vector<DbfField>& fields) {
  auto bad = [&](const std::string& why) {
    return DbfStatus::Fail(
        DbfError::BadHeader,
        "Таблица " + Name() + " повреждена или не является таблицей dBase: " + why);
  };
  const auto* h = reinterpret_cast<const uint8_t*>(hdr.data());
  for (uint32_t pos = 32; pos < headerLen && h[pos] != kHeaderEnd; pos += 32) {
    if (pos + 32 > headerLen)
      return bad("описание поля " + std::to_string(fields.size() + 1) + " обрезано");
    const uint8_t* d = h + pos;
    std::string name;
    for (int i = 0; i < 11 && d[i] != 0; ++i) name += static_cast<char>(d[i]);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    bool printable = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    });
    std::string no = std::to_string(fields.size() + 1);
    if (!printable) return bad("неправильное имя поля " + no);
    DbfField f;
    f.name = DbfDecodeText(name, DbfCodePage::Cp1251);
    f.width = d[16];
    f.decimals = d[17];
    switch (d[11]) {
      case 'C':
        f.type = DbfType::Character;
        f.decimals = 0;
        break;
      case 'D':
        f.type = DbfType::Date;
        break;
      case 'N':
        f.type = DbfType::Numeric;
        break;
      case 'F':
        f.type = DbfType::Float;
        break;
      case 'L':
        f.type = DbfType::Logical;
        break;
      case 'M':
      case 'B':
      case 'G':
        f.type = DbfType::Memo;
        break;
      default:
        return bad("тип поля " + f.name + " '" + std::string(1, static_cast<char>(d[11])) +
                   "' не поддерживается");
    }
    if (f.width == 0) return bad("нулевая ширина поля " + f.name);
    if (f.type == DbfType::Date && f.width != 8) return bad("ширина поля даты " + f.name + " не 8");
    if (f.type == DbfType::Logical && f.width != 1)
      return bad("ширина логического поля " + f.name + " не 1");
    if ((f.type == DbfType::Numeric || f.type == DbfType::Float) && f.decimals >= f.width &&
        f.decimals > 0) {
      return bad("у поля " + f.name + " знаков после точки больше ширины");
    }
    fields.push_back(f);
  }
  if (fields.empty()) return bad("нет ни одного поля");
  uint64_t sum = 1;
  for (const DbfField& f : fields) sum += static_cast<uint64_t>(f.width);
  if (sum != recLen) {
    return bad("длина записи " + std::to_string(recLen) + " не равна сумме ширин полей " +
               std::to_string(sum));
  }
  if (32 + 32 * fields.size() + 1 > headerLen) return bad("длина заголовка меньше описаний полей");
  (void)fileSize;
  return {};
}

DbfStatus DbfTable::Impl::Reconcile(uint64_t fileSize, uint32_t headerCount) {
  uint64_t data = fileSize - headerLen;
  uint32_t whole = static_cast<uint32_t>(std::min<uint64_t>(data / recLen, UINT32_MAX));
  uint32_t actual = std::min(headerCount, whole);
  bool rewriteCount = false;
  if (headerCount > whole) {
    warnings.push_back("В заголовке таблицы " + Name() + " записей " + std::to_string(headerCount) +
                       ", в файле целых только " + std::to_string(whole) + "; прочитаны они");
    rewriteCount = true;
  } else if (headerCount < whole) {
    // Rows after the count whose flag byte is sane were appended by a writer
    // that stopped before its header update; bytes after an end marker are
    // another tool's padding.
    std::string flag(1, ' ');
    while (actual < whole) {
      if (!ReadAt(fd, flag.data(), 1, RowOffset(actual))) return IoFail("Ошибка чтения таблицы");
      if (flag[0] != ' ' && flag[0] != '*') break;
      ++actual;
    }
    if (actual > headerCount) {
      warnings.push_back("В таблице " + Name() + " найдено записей " + std::to_string(actual) +
                         " при " + std::to_string(headerCount) +
                         " в заголовке; взяты все целые записи");
      rewriteCount = true;
    }
  }
  count = actual;
  uint64_t end = static_cast<uint64_t>(headerLen) + static_cast<uint64_t>(actual) * recLen;
  bool tornTail = false;
  if (fileSize > end) {
    char c = 0;
    if (!ReadAt(fd, &c, 1, static_cast<off_t>(end))) return IoFail("Ошибка чтения таблицы");
    tornTail = c != kEof;
    if (tornTail) {
      warnings.push_back("Последняя запись таблицы " + Name() + " записана не полностью (" +
                         std::to_string(fileSize - end) + " байт) и не учитывается");
    }
  }
  if (mode != DbfOpenMode::ReadWrite) return {};
  if (tornTail) {
    if (::ftruncate(fd, static_cast<off_t>(end)) != 0 ||
        !WriteAt(fd, &kEof, 1, static_cast<off_t>(end))) {
      return IoFail("Ошибка восстановления таблицы");
    }
  }
  if (rewriteCount) return WriteCount();
  return {};
}

DbfTable::DbfTable() = default;
DbfTable::~DbfTable() = default;
DbfTable::DbfTable(DbfTable&&) noexcept = default;
DbfTable& DbfTable::operator=(DbfTable&&) noexcept = default;

DbfStatus DbfTable::Create(const std::string& path, const std::vector<DbfField>& fields) {
  std::string name = BaseName(path);
  auto bad = [&](const std::string& why) {
    return DbfStatus::Fail(DbfError::BadSchema, "Нельзя создать таблицу " + name + ": " + why);
  };
  if (fields.empty()) return bad("нет полей");
  if (fields.size() > 255) return bad("больше 255 полей");
  std::vector<std::string> seen;
  size_t recLen = 1;
  for (const DbfField& f : fields) {
    if (!ValidFieldName(f.name)) return bad("неправильное имя поля \"" + f.name + "\"");
    std::string upper = f.name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (std::find(seen.begin(), seen.end(), upper) != seen.end())
      return bad("поле " + upper + " повторяется");
    seen.push_back(upper);
    switch (f.type) {
      case DbfType::Character:
        if (f.width < 1 || f.width > 254 || f.decimals != 0)
          return bad("ширина текстового поля " + upper + " вне 1..254");
        break;
      case DbfType::Numeric:
        if (f.width < 1 || f.width > 20)
          return bad("ширина числового поля " + upper + " вне 1..20");
        if (f.decimals < 0 || f.decimals > 15 || (f.decimals > 0 && f.width < f.decimals + 2)) {
          return bad("знаки после точки поля " + upper + " не помещаются в его ширину");
        }
        break;
      case DbfType::Date:
        if (f.width != 8 || f.decimals != 0)
          return bad("поле даты " + upper + " должно иметь ширину 8");
        break;
      case DbfType::Logical:
        if (f.width != 1 || f.decimals != 0)
          return bad("логическое поле " + upper + " должно иметь ширину 1");
        break;
      case DbfType::Float:
      case DbfType::Memo:
        return bad("тип поля " + upper + " не поддерживается для новых таблиц");
    }
    recLen += static_cast<size_t>(f.width);
  }
  if (recLen > 4000) return bad("запись длиннее 4000 байт");
  if (struct stat st{}; ::stat(FindPathNoCase(path).c_str(), &st) == 0) {
    return DbfStatus::Fail(DbfError::AlreadyExists, "Таблица " + name + " уже существует");
  }

  size_t headerLen = 32 + 32 * fields.size() + 1;
  std::string file(headerLen + 1, '\0');
  auto* h = reinterpret_cast<uint8_t*>(file.data());
  h[0] = 0x03;
  PutToday(h + 1);
  PutU32(h + 4, 0);
  PutU16(h + 8, static_cast<uint16_t>(headerLen));
  PutU16(h + 10, static_cast<uint16_t>(recLen));
  h[29] = DbfDriverByte(DbfCodePage::Cp1251);
  for (size_t i = 0; i < fields.size(); ++i) {
    uint8_t* d = h + 32 + 32 * i;
    const DbfField& f = fields[i];
    for (size_t k = 0; k < f.name.size(); ++k)
      d[k] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(f.name[k])));
    d[11] = static_cast<uint8_t>(f.type);
    d[16] = static_cast<uint8_t>(f.width);
    d[17] = static_cast<uint8_t>(f.decimals);
  }
  h[headerLen - 1] = kHeaderEnd;
  h[headerLen] = static_cast<uint8_t>(kEof);

  // Written aside and linked in: a crash never leaves a half table under the
  // name, and link() refuses to replace a file that appeared meanwhile.
  std::string dir = DirName(path);
  std::string tmp = dir + "/.~" + name + ".XXXXXX";
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0)
    return DbfStatus::Fail(DbfError::Io, "Нельзя создать таблицу " + name + ": " + SysError());
  ::fchmod(fd, 0644);
  bool ok = WriteAt(fd, file.data(), file.size(), 0) && ::fsync(fd) == 0;
  int err = errno;
  ::close(fd);
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = err;
    return DbfStatus::Fail(DbfError::Io, "Нельзя создать таблицу " + name + ": " + SysError());
  }
  if (!LinkNoReplace(tmp, path)) {
    err = errno;
    ::unlink(tmp.c_str());
    if (err == EEXIST)
      return DbfStatus::Fail(DbfError::AlreadyExists, "Таблица " + name + " уже существует");
    errno = err;
    return DbfStatus::Fail(DbfError::Io, "Нельзя создать таблицу " + name + ": " + SysError());
  }
  ::unlink(tmp.c_str());
  SyncDir(dir);
  return {};
}

DbfStatus DbfTable::Open(const std::string& path, DbfOpenMode mode) {
  Close();
  auto impl = std::make_unique<Impl>();
  impl->path = FindPathNoCase(path);
  impl->mode = mode;
  int flags = (mode == DbfOpenMode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  impl->fd = ::open(impl->path.c_str(), flags);
  if (impl->fd < 0) {
    if (errno == ENOENT) return DbfStatus::Fail(DbfError::NotFound, "Нет таблицы " + path);
    return DbfStatus::Fail(DbfError::Io, "Нельзя открыть таблицу " + path + ": " + SysError());
  }
  struct stat st {};
  if (::fstat(impl->fd, &st) != 0) return impl->IoFail("Нельзя открыть таблицу");
  if (!S_ISREG(st.st_mode))
    return DbfStatus::Fail(DbfError::BadHeader, path + " не является файлом таблицы");
  auto size = static_cast<uint64_t>(st.st_size);
  auto bad = [&](const std::string& why) {
    return DbfStatus::Fail(
        DbfError::BadHeader,
        "Таблица " + impl->Name() + " повреждена или не является таблицей dBase: " + why);
  };
  if (size < 32) return bad("файл короче заголовка (" + std::to_string(size) + " байт)");
  uint8_t h[32];
  if (!ReadAt(impl->fd, h, sizeof h, 0)) return impl->IoFail("Ошибка чтения таблицы");
  if (!KnownVersion(h[0])) return bad("неизвестная версия файла " + std::to_string(h[0]));
  if (h[15] != 0) return bad("таблица зашифрована");
  uint32_t headerCount = GetU32(h + 4);
  impl->headerLen = GetU16(h + 8);
  impl->recLen = GetU16(h + 10);
  if (impl->headerLen < 65) return bad("длина заголовка " + std::to_string(impl->headerLen));
  if (impl->headerLen > size) {
    return bad("длина заголовка " + std::to_string(impl->headerLen) + " больше файла");
  }
  if (impl->recLen < 2) return bad("длина записи " + std::to_string(impl->recLen));
  std::string hdr(impl->headerLen, '\0');
  if (!ReadAt(impl->fd, hdr.data(), hdr.size(), 0)) return impl->IoFail("Ошибка чтения таблицы");
  std::vector<DbfField> fields;
  if (auto s = impl->ParseHeader(hdr, size, fields); !s) return s;

  // A ".cpg" beside the table names its code page; else the driver byte; else 1251.
  std::optional<DbfCodePage> cp;
  std::string stem = impl->path;
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > stem.rfind('/') + 1)
    stem.resize(dot);
  std::string cpg = FindPathNoCase(stem + ".cpg");
  if (int cfd = ::open(cpg.c_str(), O_RDONLY | O_CLOEXEC); cfd >= 0) {
    char buf[64];
    ssize_t n = ::read(cfd, buf, sizeof buf);
    ::close(cfd);
    if (n > 0) {
      cp = DbfCodePageFromCpg(std::string_view(buf, static_cast<size_t>(n)));
      if (!cp)
        impl->warnings.push_back("Кодировка в файле " + BaseName(cpg) +
                                 " не поддерживается; она не учтена");
    }
  }
  if (!cp) cp = DbfCodePageFromDriver(h[29]);
  impl->layout = std::make_shared<DbfLayout>(std::move(fields), cp.value_or(DbfCodePage::Cp1251));

  if (auto s = impl->Reconcile(size, headerCount); !s) return s;
  d_ = std::move(impl);
  return {};
}

void DbfTable::Close() { d_.reset(); }
bool DbfTable::IsOpen() const { return d_ && d_->fd >= 0; }

const std::string& DbfTable::Path() const {
  static const std::string none;
  return d_ ? d_->path : none;
}

const std::vector<std::string>& DbfTable::Warnings() const {
  static const std::vector<std::string> none;
  return d_ ? d_->warnings : none;
}

const std::vector<DbfField>& DbfTable::Fields() const {
  static const std::vector<DbfField> none;
  return d_ ? d_->layout->Fields() : none;
}

int DbfTable::FieldIndex(std::string_view name) const {
  return d_ ? d_->layout->FieldIndex(name) : -1;
}
DbfCodePage DbfTable::CodePage() const { return d_ ? d_->layout->CodePage() : DbfCodePage::Cp1251; }
uint32_t DbfTable::RecordCount() const { return d_ ? d_->count : 0; }
DbfRecord DbfTable::NewRecord() const { return d_ ? DbfRecord(d_->layout) : DbfRecord(); }

DbfStatus DbfTable::Read(uint32_t recNo, DbfRecord& out) const {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  std::string raw;
  if (auto st = d_->ReadRaw(recNo, raw); !st) return st;
  out = DbfRecord(d_->layout);
  out.raw_ = std::move(raw);
  out.recNo_ = recNo;
  return {};
}

DbfStatus DbfTable::Append(const DbfRecord& rec, uint32_t* recNo) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->CheckWritable(); !st) return st;
  if (auto st = d_->CheckRecord(rec); !st) return st;
  uint32_t n = 0;
  auto st = d_->AppendRaw(rec.Raw(), n);
  if (recNo) *recNo = n;
  return st;
}

DbfStatus DbfTable::Update(uint32_t recNo, const DbfRecord& rec) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->CheckWritable(); !st) return st;
  if (auto st = d_->CheckRecord(rec); !st) return st;
  return d_->UpdateRaw(recNo, rec.Raw(), nullptr);
}

DbfStatus DbfTable::SetDeleted(uint32_t recNo, bool deleted) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->CheckWritable(); !st) return st;
  return d_->SetFlag(recNo, deleted);
}

DbfStatus DbfTable::Flush() {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (d_->mode == DbfOpenMode::ReadWrite && ::fsync(d_->fd) != 0)
    return d_->IoFail("Ошибка записи таблицы");
  return {};
}

DbfStatus DbfTable::Pack() {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->CheckWritable(); !st) return st;
  Impl& m = *d_;
  std::string dir = DirName(m.path);
  std::string tmp = dir + "/.~" + m.Name() + ".XXXXXX";
  int tfd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (tfd < 0) return m.IoFail("Нельзя сжать таблицу");
  auto fail = [&](DbfStatus st) {
    ::close(tfd);
    ::unlink(tmp.c_str());
    return st;
  };
  struct stat st {};
  if (::fstat(m.fd, &st) == 0) ::fchmod(tfd, st.st_mode & 07777);
  std::string hdr(m.headerLen, '\0');
  if (!ReadAt(m.fd, hdr.data(), hdr.size(), 0)) return fail(m.IoFail("Ошибка чтения таблицы"));
  std::string out;
  uint32_t live = 0;
  off_t pos = m.headerLen;
  bool writeOk = true;
  auto scanned = m.Scan([&](uint32_t, std::string_view raw) {
    if (raw[0] == '*') return true;
    out.append(raw);
    ++live;
    if (out.size() >= kScanChunk) {
      writeOk = WriteAt(tfd, out.data(), out.size(), pos);
      pos += static_cast<off_t>(out.size());
      out.clear();
    }
    return writeOk;
  });
  if (!scanned) return fail(scanned);
  out += kEof;
  auto* h = reinterpret_cast<uint8_t*>(hdr.data());
  PutToday(h + 1);
  PutU32(h + 4, live);
  if (!writeOk || !WriteAt(tfd, out.data(), out.size(), pos) ||
      !WriteAt(tfd, hdr.data(), hdr.size(), 0) || ::fsync(tfd) != 0) {
    return fail(m.IoFail("Ошибка записи при сжатии таблицы"));
  }
  if (::rename(tmp.c_str(), m.path.c_str()) != 0)
    return fail(m.IoFail("Ошибка замены таблицы при сжатии"));
  // From here the packed file is the table, whatever happens next.
  ::close(m.fd);
  m.fd = tfd;
  m.count = live;
  m.indexes.clear();
  SyncDir(dir);
  return {};
}

DbfStatus DbfTable::Select(const DbfQuery& q, std::vector<DbfRecord>& rows) const {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  return d_->Run(q, rows);
}

DbfStatus DbfTable::First(const DbfQuery& q, DbfRecord& row, bool& found) const {
  found = false;
  std::vector<DbfRecord> rows;
  if (auto st = Select(q, rows); !st) return st;
  if (rows.empty()) return {};
  row = std::move(rows.front());
  found = true;
  return {};
}

DbfStatus DbfTable::Last(const DbfQuery& q, DbfRecord& row, bool& found) const {
  found = false;
  DbfQuery all = q;
  all.Limit(0);
  std::vector<DbfRecord> rows;
  if (auto st = Select(all, rows); !st) return st;
  if (rows.empty()) return {};
  row = std::move(rows.back());
  found = true;
  return {};
}

DbfStatus DbfTable::Count(const DbfQuery& q, size_t& n) const {
  n = 0;
  std::vector<DbfRecord> rows;
  if (auto st = Select(q, rows); !st) return st;
  n = rows.size();
  return {};
}

DbfStatus DbfTable::DeleteWhere(const DbfQuery& q, size_t* deleted) {
  if (deleted) *deleted = 0;
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (auto st = d_->CheckWritable(); !st) return st;
  std::vector<DbfRecord> rows;
  if (auto st = Select(q, rows); !st) return st;
  for (const DbfRecord& r : rows) {
    if (auto st = d_->SetFlag(static_cast<uint32_t>(r.RecNo()), true); !st) return st;
    if (deleted) ++*deleted;
  }
  return {};
}

DbfStatus DbfTable::Upsert(const DbfRecord& rec, const std::vector<std::string>& key,
                           DbfUpsertResult* result, bool replaceExisting) {
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  Impl& m = *d_;
  if (auto st = m.CheckWritable(); !st) return st;
  if (auto st = m.CheckRecord(rec); !st) return st;
  std::vector<int> fields;
  if (auto st = m.KeyFields(key, fields); !st) return st;
  Impl::Index* ix = nullptr;
  if (auto st = m.GetIndex(fields, ix); !st) return st;
  auto it = ix->rows.find(m.Key(*ix, rec.Raw()));
  if (it == ix->rows.end()) {
    uint32_t n = 0;
    if (result) *result = DbfUpsertResult::Inserted;
    return m.AppendRaw(rec.Raw(), n);
  }
  if (!replaceExisting) {
    if (result) *result = DbfUpsertResult::Kept;
    return {};
  }
  std::vector<uint32_t> rows = it->second;
  // Rewrite in place first: the key never goes without a row.
  if (auto st = m.UpdateRaw(rows.front(), rec.Raw(), ix); !st) return st;
  if (result) *result = DbfUpsertResult::Updated;
  for (size_t i = 1; i < rows.size(); ++i) {
    if (auto st = m.SetFlag(rows[i], true); !st) return st;
  }
  return {};
}

DbfStatus DbfTable::FindKey(const DbfRecord& probe, const std::vector<std::string>& key,
                            DbfRecord& row, bool& found) const {
  found = false;
  if (!d_) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  const Impl& m = *d_;
  if (auto st = m.CheckRecord(probe); !st) return st;
  std::vector<int> fields;
  if (auto st = m.KeyFields(key, fields); !st) return st;
  Impl::Index* ix = nullptr;
  if (auto st = m.GetIndex(fields, ix); !st) return st;
  auto it = ix->rows.find(m.Key(*ix, probe.Raw()));
  if (it == ix->rows.end()) return {};
  if (auto st = Read(it->second.front(), row); !st) return st;
  found = true;
  return {};
}

static std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string FindPathNoCase(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
  std::string cur = path[0] == '/' ? "/" : "";
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i, j - i);
    i = j + 1;
    if (comp.empty()) continue;
    std::string cand = JoinPath(cur, comp);
    if (comp == "." || comp == ".." || ::lstat(cand.c_str(), &st) == 0) {
      cur = cand;
      continue;
    }
    DIR* dir = ::opendir(cur.empty() ? "." : cur.c_str());
    if (!dir) return path;
    std::string folded = dbftext::FoldCase(comp);
    std::string found;
    while (dirent* e = ::readdir(dir)) {
      if (dbftext::FoldCase(e->d_name) == folded) {
        found = e->d_name;
        break;
      }
    }
    ::closedir(dir);
    if (found.empty()) return path;
    cur = JoinPath(cur, found);
  }
  return cur;
}

}  // namespace vorn
