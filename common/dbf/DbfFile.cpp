/*
 * Keeps one open dBase table file. Open reads the header and field descriptors, picks the code
 * page and reconciles the header's row count with the whole rows in the file, repairing the tail
 * when writable. The row methods then read and write raw records by zero-based number at fixed
 * offsets, sharing the descriptor, count and record length Open set. AppendRow moves only the
 * in-memory count, so WriteCount must follow to store it; Pack copies the live rows into a new
 * file and swaps it in. Create builds an empty table aside and links it in without replacing any
 * file.
 */
#include "common/dbf/DbfFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>

#include "common/AtomicFile.h"
#include "common/Bytes.h"
#include "common/SystemError.h"
#include "common/dbf/DbfCodePage.h"
#include "common/dbf/DbfText.h"

namespace vorn {

namespace {

// Marker written after the last row; Reconcile treats any other byte after the last whole row as a
// torn tail.
constexpr char kEof = 0x1A;
// Ends the field descriptors: ParseHeader stops at it, Create writes it as the last header byte.
constexpr uint8_t kHeaderEnd = 0x0D;

// The text after the last '/', or the whole path when there is none; used in user messages.
std::string BaseName(const std::string& path) {
  size_t p = path.rfind('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string SysError() { return SystemErrorText(errno); }

// pread may return fewer bytes than asked, so it loops; EINTR is retried, and an end of file
// before n bytes counts as failure.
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

// A write of zero bytes is given errno EIO so the message built from errno still names a cause.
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

// Three header bytes: years since 1900 modulo 256, month 1..12, day; 2009 gives 109.
void PutToday(uint8_t* p) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  p[0] = static_cast<uint8_t>(tm.tm_year % 256);
  p[1] = static_cast<uint8_t>(tm.tm_mon + 1);
  p[2] = static_cast<uint8_t>(tm.tm_mday);
}

bool KnownVersion(uint8_t v) {
  // dBase III/IV and FoxBase (low bits 3, memo flags above), Visual FoxPro,
  // FoxPro with memo.
  return (v & 0x07) == 0x03 || v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB;
}

// Checks bytes, not characters: 1 to 10 of them, a letter first, then letters, digits or
// underscores.
bool ValidFieldName(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// An empty dir gives the bare name, so lookups stay relative to the working directory; a trailing
// slash is not doubled.
std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

DbfFile::~DbfFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string DbfFile::Name() const { return BaseName(path_); }

// Reads errno when called, so it must come straight after the failing call, before anything else
// can change errno.
DbfStatus DbfFile::IoFail(const std::string& what) const {
  return DbfStatus::Fail(DbfError::Io, what + " " + Name() + ": " + SysError());
}

DbfStatus DbfFile::CheckWritable() const {
  if (fd_ < 0) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (mode_ != DbfOpenMode::ReadWrite) {
    return DbfStatus::Fail(DbfError::ReadOnly, "Таблица " + Name() + " открыта только для чтения");
  }
  return {};
}

// Record numbers are zero-based inside, one-based in messages: recNo 0 reports record 1.
DbfStatus DbfFile::NoRow(uint32_t recNo) const {
  return DbfStatus::Fail(DbfError::BadRecord,
                         "Нет записи " + std::to_string(recNo + 1) + " в таблице " + Name());
}

DbfStatus DbfFile::DamagedRow(uint32_t recNo) const {
  return DbfStatus::Fail(DbfError::BadRecord, "Запись " + std::to_string(recNo + 1) + " таблицы " +
                                                  Name() + " повреждена");
}

// ' ' marks a live row and '*' a deleted one; any other flag byte makes the row damaged and not
// live. The warning is added only the first time a record is seen damaged, since the set insert
// then reports a new entry. raw must hold at least the flag byte.
bool DbfFile::Live(uint32_t recNo, std::string_view raw) const {
  if (raw[0] == ' ') return true;
  if (raw[0] == '*') return false;
  if (damaged_.insert(recNo).second) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(raw[0]));
    warnings_.push_back("Запись " + std::to_string(recNo + 1) + " таблицы " + Name() +
                        " повреждена (признак удаления " + byte + ") и не учитывается");
  }
  return false;
}

// raw gets the whole record, flag byte included, recLen_ bytes long.
DbfStatus DbfFile::ReadRaw(uint32_t recNo, std::string& raw) const {
  if (fd_ < 0) return DbfStatus::Fail(DbfError::NotOpen, "Таблица не открыта");
  if (recNo >= count_) return NoRow(recNo);
  raw.resize(recLen_);
  if (!ReadAt(fd_, raw.data(), recLen_, RowOffset(recNo))) return IoFail("Ошибка чтения таблицы");
  return {};
}

// Checks neither the open state nor the range: the caller keeps first + n within count_.
DbfStatus DbfFile::ReadRows(uint32_t first, uint32_t n, std::string& buf) const {
  buf.resize(static_cast<size_t>(n) * recLen_);
  if (!ReadAt(fd_, buf.data(), buf.size(), RowOffset(first)))
    return IoFail("Ошибка чтения таблицы");
  return {};
}

// Writes the row and a fresh end marker at the offset of row count_, over the old marker; the flag
// byte is forced to live. The header count is left as it was; Reconcile can recover such rows if
// WriteCount never follows.
DbfStatus DbfFile::AppendRow(std::string_view raw, uint32_t& recNo) {
  std::string buf(raw);
  buf[0] = ' ';
  buf += kEof;
  off_t off = RowOffset(count_);
  if (!WriteAt(fd_, buf.data(), buf.size(), off)) {
    // Built before the truncate below, so the message keeps the errno of the failed write.
    DbfStatus st = IoFail("Ошибка добавления записи в таблицу");
    // Take back a partial row so the file ends as before.
    if (::ftruncate(fd_, off) == 0) WriteAt(fd_, &kEof, 1, off);
    return st;
  }
  // The new row takes the old count as its number; the count moves only after a full write.
  recNo = count_++;
  return {};
}

// One write of header bytes 1..7: the three date bytes, then the 32-bit row count at offset 4.
DbfStatus DbfFile::WriteCount() {
  uint8_t h[7];
  PutToday(h);
  PutU32(h + 3, count_);
  if (!WriteAt(fd_, h, sizeof h, 1)) return IoFail("Ошибка записи заголовка таблицы");
  return {};
}

// Writes from byte 1 on, so the row's deleted flag stays as it is; raw must be recLen_ bytes.
DbfStatus DbfFile::WriteFields(uint32_t recNo, std::string_view raw) {
  if (recNo >= count_) return NoRow(recNo);
  if (!WriteAt(fd_, raw.data() + 1, recLen_ - 1, RowOffset(recNo) + 1))
    return IoFail("Ошибка записи в таблицу");
  return {};
}

DbfStatus DbfFile::WriteFlag(uint32_t recNo, bool deleted) {
  if (recNo >= count_) return NoRow(recNo);
  char flag = deleted ? '*' : ' ';
  if (!WriteAt(fd_, &flag, 1, RowOffset(recNo))) return IoFail("Ошибка записи в таблицу");
  // The flag is valid now, so the record leaves the damaged set and would warn again if it became
  // damaged.
  damaged_.erase(recNo);
  return {};
}

// A table opened for reading has nothing to flush and always succeeds.
DbfStatus DbfFile::Sync() {
  if (mode_ == DbfOpenMode::ReadWrite && ::fsync(fd_) != 0) return IoFail("Ошибка записи таблицы");
  return {};
}

// Validates every field before touching the disk, then builds the whole empty file in memory:
// header, descriptors, terminator and end marker.
DbfStatus DbfFile::Create(const std::string& path, const std::vector<DbfField>& fields) {
  std::string name = BaseName(path);
  auto bad = [&](const std::string& why) {
    return DbfStatus::Fail(DbfError::BadSchema, "Нельзя создать таблицу " + name + ": " + why);
  };
  if (fields.empty()) return bad("нет полей");
  if (fields.size() > 255) return bad("больше 255 полей");
  // Names are compared upper-cased, so "dt" and "DT" count as the same field.
  std::vector<std::string> seen;
  // Starts at 1 for the deletion flag byte.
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
        // With decimals the width must hold at least one digit and the point: width 8 with 3
        // decimals passes, width 4 with 3 fails.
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
  // Looked up without regard to case, so an existing "T.DBF" also refuses "t.dbf"; a file
  // appearing later is caught by Publish below.
  if (struct stat st{}; ::stat(FindPathNoCase(path).c_str(), &st) == 0) {
    return DbfStatus::Fail(DbfError::AlreadyExists, "Таблица " + name + " уже существует");
  }

  // 32 header bytes, 32 per field and one terminator: 4 fields give 161; the file is one byte
  // longer for the end marker and holds no rows.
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
    // The rest of each descriptor stays zero from the string's fill, so a name of at most 10 bytes
    // is always NUL-ended.
    for (size_t k = 0; k < f.name.size(); ++k)
      d[k] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(f.name[k])));
    d[11] = static_cast<uint8_t>(f.type);
    d[16] = static_cast<uint8_t>(f.width);
    d[17] = static_cast<uint8_t>(f.decimals);
  }
  h[headerLen - 1] = kHeaderEnd;
  h[headerLen] = static_cast<uint8_t>(kEof);

  // Written aside and linked in: a crash never leaves a half table under the
  // name, and an existing table (also one made meanwhile) is never replaced.
  PendingFile pending;
  if (!pending.Open(path) || !WriteAt(pending.Fd(), file.data(), file.size(), 0) ||
      !pending.Publish(Existing::Keep)) {
    // errno is EEXIST when Publish found a file under the name, including one made after the check
    // above.
    if (errno == EEXIST)
      return DbfStatus::Fail(DbfError::AlreadyExists, "Таблица " + name + " уже существует");
    return DbfStatus::Fail(DbfError::Io, "Нельзя создать таблицу " + name + ": " + SysError());
  }
  return {};
}

DbfStatus DbfFile::Open(const std::string& path, DbfOpenMode mode) {
  // The matched path is kept, so later messages, the ".cpg" lookup and Pack all use the file's
  // real name.
  path_ = FindPathNoCase(path);
  mode_ = mode;
  int flags = (mode == DbfOpenMode::ReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  fd_ = ::open(path_.c_str(), flags);
  if (fd_ < 0) {
    if (errno == ENOENT) return DbfStatus::Fail(DbfError::NotFound, "Нет таблицы " + path);
    return DbfStatus::Fail(DbfError::Io, "Нельзя открыть таблицу " + path + ": " + SysError());
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return IoFail("Нельзя открыть таблицу");
  if (!S_ISREG(st.st_mode))
    return DbfStatus::Fail(DbfError::BadHeader, path + " не является файлом таблицы");
  auto size = static_cast<uint64_t>(st.st_size);
  auto bad = [&](const std::string& why) {
    return DbfStatus::Fail(
        DbfError::BadHeader,
        "Таблица " + Name() + " повреждена или не является таблицей dBase: " + why);
  };
  // Shorter than the fixed 32-byte header: nothing to read.
  if (size < 32) return bad("файл короче заголовка (" + std::to_string(size) + " байт)");
  uint8_t h[32];
  if (!ReadAt(fd_, h, sizeof h, 0)) return IoFail("Ошибка чтения таблицы");
  if (!KnownVersion(h[0])) return bad("неизвестная версия файла " + std::to_string(h[0]));
  if (h[15] != 0) return bad("таблица зашифрована");
  uint32_t headerCount = GetU32(h + 4);
  headerLen_ = GetU16(h + 8);
  recLen_ = GetU16(h + 10);
  // 65 is the least header with one field: 32 fixed bytes, one 32-byte descriptor and the
  // terminator.
  if (headerLen_ < 65) return bad("длина заголовка " + std::to_string(headerLen_));
  if (headerLen_ > size) {
    return bad("длина заголовка " + std::to_string(headerLen_) + " больше файла");
  }
  // The flag byte plus at least one field byte.
  if (recLen_ < 2) return bad("длина записи " + std::to_string(recLen_));
  std::string hdr(headerLen_, '\0');
  if (!ReadAt(fd_, hdr.data(), hdr.size(), 0)) return IoFail("Ошибка чтения таблицы");
  std::vector<DbfField> fields;
  if (auto s = ParseHeader(hdr, fields); !s) return s;

  // A ".cpg" beside the table names its code page; else the driver byte; else 1251.
  std::optional<DbfCodePage> cp;
  // Strips the extension only when the dot is inside the last component and not its first byte:
  // "/d/t.dbf" gives "/d/t", "/d/.x" stays.
  std::string stem = path_;
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && dot > stem.rfind('/') + 1)
    stem.resize(dot);
  std::string cpg = FindPathNoCase(stem + ".cpg");
  if (int cfd = ::open(cpg.c_str(), O_RDONLY | O_CLOEXEC); cfd >= 0) {
    char buf[64];
    // One read of at most 64 bytes; an empty file leaves cp unset.
    ssize_t n = ::read(cfd, buf, sizeof buf);
    ::close(cfd);
    if (n > 0) {
      cp = DbfCodePageFromCpg(std::string_view(buf, static_cast<size_t>(n)));
      // An unknown ".cpg" text is warned about and then the driver byte decides.
      if (!cp)
        warnings_.push_back("Кодировка в файле " + BaseName(cpg) +
                            " не поддерживается; она не учтена");
    }
  }
  if (!cp) cp = DbfCodePageFromDriver(h[29]);
  // The shared layout holds the fields and the code page, 1251 when neither source named one.
  layout_ = std::make_shared<DbfLayout>(std::move(fields), cp.value_or(DbfCodePage::Cp1251));

  // Sets count_ and may repair the file; must follow ParseHeader, which checked recLen_ against
  // the fields.
  return Reconcile(size, headerCount);
}

// Walks the 32-byte descriptors from offset 32 until the terminator or the header's end, then
// checks that the widths add up to the record length.
DbfStatus DbfFile::ParseHeader(const std::string& hdr, std::vector<DbfField>& fields) const {
  auto bad = [&](const std::string& why) {
    return DbfStatus::Fail(
        DbfError::BadHeader,
        "Таблица " + Name() + " повреждена или не является таблицей dBase: " + why);
  };
  const auto* h = reinterpret_cast<const uint8_t*>(hdr.data());
  for (uint32_t pos = 32; pos < headerLen_ && h[pos] != kHeaderEnd; pos += 32) {
    if (pos + 32 > headerLen_)
      return bad("описание поля " + std::to_string(fields.size() + 1) + " обрезано");
    const uint8_t* d = h + pos;
    std::string name;
    // Up to 11 bytes, stopping at the first NUL, then trailing blanks dropped.
    for (int i = 0; i < 11 && d[i] != 0; ++i) name += static_cast<char>(d[i]);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    bool printable = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
      return static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    });
    std::string no = std::to_string(fields.size() + 1);
    if (!printable) return bad("неправильное имя поля " + no);
    DbfField f;
    // Field names are decoded as 1251 whatever page the table's text uses.
    f.name = DbfDecodeText(name, DbfCodePage::Cp1251);
    f.width = d[16];
    f.decimals = d[17];
    switch (d[11]) {
      case 'C':
        f.type = DbfType::Character;
        // Decimals are ignored for text fields.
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
    // Decimals may not reach the width: width 3 with 3 decimals is refused, any width with 0
    // decimals passes.
    if ((f.type == DbfType::Numeric || f.type == DbfType::Float) && f.decimals >= f.width &&
        f.decimals > 0) {
      return bad("у поля " + f.name + " знаков после точки больше ширины");
    }
    fields.push_back(f);
  }
  if (fields.empty()) return bad("нет ни одного поля");
  // The flag byte plus all widths, in 64 bits so 255 descriptors cannot overflow.
  uint64_t sum = 1;
  for (const DbfField& f : fields) sum += static_cast<uint64_t>(f.width);
  if (sum != recLen_) {
    return bad("длина записи " + std::to_string(recLen_) + " не равна сумме ширин полей " +
               std::to_string(sum));
  }
  // Descriptors plus terminator must fit the header length.
  if (32 + 32 * fields.size() + 1 > headerLen_) return bad("длина заголовка меньше описаний полей");
  return {};
}

// Open has checked fileSize >= headerLen_, so data never underflows. Example: a header count of 10
// with 8 whole rows gives 8 and a warning; a count of 5 with 7 whole rows whose flags are ' ' or
// '*' gives 7.
DbfStatus DbfFile::Reconcile(uint64_t fileSize, uint32_t headerCount) {
  uint64_t data = fileSize - headerLen_;
  // Clamped so a huge file cannot overflow the 32-bit count.
  uint32_t whole = static_cast<uint32_t>(std::min<uint64_t>(data / recLen_, UINT32_MAX));
  uint32_t actual = std::min(headerCount, whole);
  bool rewriteCount = false;
  if (headerCount > whole) {
    warnings_.push_back("В заголовке таблицы " + Name() + " записей " +
                        std::to_string(headerCount) + ", в файле целых только " +
                        std::to_string(whole) + "; прочитаны они");
    rewriteCount = true;
  } else if (headerCount < whole) {
    // Rows after the count whose flag byte is sane were appended by a writer
    // that stopped before its header update; bytes after an end marker are
    // another tool's padding.
    std::string flag(1, ' ');
    while (actual < whole) {
      if (!ReadAt(fd_, flag.data(), 1, RowOffset(actual))) return IoFail("Ошибка чтения таблицы");
      // The first row with a flag that is neither live nor deleted ends the recovered rows.
      if (flag[0] != ' ' && flag[0] != '*') break;
      ++actual;
    }
    if (actual > headerCount) {
      warnings_.push_back("В таблице " + Name() + " найдено записей " + std::to_string(actual) +
                          " при " + std::to_string(headerCount) +
                          " в заголовке; взяты все целые записи");
      rewriteCount = true;
    }
  }
  count_ = actual;
  uint64_t end = static_cast<uint64_t>(headerLen_) + static_cast<uint64_t>(actual) * recLen_;
  bool tornTail = false;
  if (fileSize > end) {
    char c = 0;
    if (!ReadAt(fd_, &c, 1, static_cast<off_t>(end))) return IoFail("Ошибка чтения таблицы");
    // A byte other than the end marker right after the last whole row means a torn append.
    tornTail = c != kEof;
    if (tornTail) {
      warnings_.push_back("Последняя запись таблицы " + Name() + " записана не полностью (" +
                          std::to_string(fileSize - end) + " байт) и не учитывается");
    }
  }
  // Read-only: count_ and the warnings are set, the file is left untouched.
  if (mode_ != DbfOpenMode::ReadWrite) return {};
  // Bytes after the last whole record and its end marker are never data (a
  // torn append, or padding): a table opened for writing ends at its marker.
  if (fileSize > end + 1) tornTail = true;
  if (tornTail) {
    // Truncates to the last whole row and writes a fresh end marker.
    if (::ftruncate(fd_, static_cast<off_t>(end)) != 0 ||
        !WriteAt(fd_, &kEof, 1, static_cast<off_t>(end))) {
      return IoFail("Ошибка восстановления таблицы");
    }
  }
  // The header count is corrected only for a writable table.
  if (rewriteCount) return WriteCount();
  return {};
}

// Writes the live rows to a new file with the table's permission bits (0644 when fstat fails), in
// chunks of kScanChunk bytes, then the copied header with the new count and date, and publishes it
// over the table. On any failure before Publish the table is untouched.
DbfStatus DbfFile::Pack() {
  struct stat st {};
  const int mode = ::fstat(fd_, &st) == 0 ? static_cast<int>(st.st_mode & 07777) : 0644;
  PendingFile pending;
  if (!pending.Open(path_, mode)) return IoFail("Нельзя сжать таблицу");
  const int tfd = pending.Fd();
  std::string hdr(headerLen_, '\0');
  if (!ReadAt(fd_, hdr.data(), hdr.size(), 0)) return IoFail("Ошибка чтения таблицы");
  std::string out;
  uint32_t live = 0;
  off_t pos = headerLen_;
  bool writeOk = true;
  // Deleted and damaged rows are skipped; the callback hands the last write result back to Scan.
  auto scanned = Scan([&](uint32_t recNo, std::string_view raw) {
    if (!Live(recNo, raw)) return true;
    out.append(raw);
    ++live;
    if (out.size() >= kScanChunk) {
      writeOk = WriteAt(tfd, out.data(), out.size(), pos);
      pos += static_cast<off_t>(out.size());
      out.clear();
    }
    return writeOk;
  });
  if (!scanned) return scanned;
  // The remaining rows are followed by the end marker.
  out += kEof;
  auto* h = reinterpret_cast<uint8_t*>(hdr.data());
  PutToday(h + 1);
  PutU32(h + 4, live);
  // The header goes last, at offset 0, once all rows are written.
  if (!writeOk || !WriteAt(tfd, out.data(), out.size(), pos) ||
      !WriteAt(tfd, hdr.data(), hdr.size(), 0)) {
    return IoFail("Ошибка записи при сжатии таблицы");
  }
  if (!pending.Publish(Existing::Replace)) return IoFail("Ошибка замены таблицы при сжатии");
  // From here the packed file is the table, whatever happens next.
  ::close(fd_);
  fd_ = pending.Release();
  count_ = live;
  damaged_.clear();  // dropped with the deleted rows
  return {};
}

// Public (DbfTable.h): callers find files of their own with it as well.
std::string FindPathNoCase(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
  // An absolute path restarts from the root; a relative one from the working directory.
  std::string cur = path[0] == '/' ? "/" : "";
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string comp = path.substr(i, j - i);
    i = j + 1;
    if (comp.empty()) continue;
    std::string cand = JoinPath(cur, comp);
    // "." and ".." are kept as they are, without a directory lookup.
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
