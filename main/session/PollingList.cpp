/*
 * Keeps up to 255 polling entries in a fixed array and converts them to and from a flat image of
 * 165 bytes per entry. Each field in that image is a length byte followed by code-page-1251
 * characters at a fixed offset. Encode and Decode both walk the kFields table, so the stored
 * layout is defined in one place. Load feeds the file to Decode and Save writes Encode's output.
 * Count treats the first empty serial as the end of the list, so every editing method keeps the
 * filled entries together from the start.
 */
#include "main/session/PollingList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/AtomicFile.h"
#include "common/CodePage.h"
#include "common/Utf8Text.h"

namespace vorn {

namespace {

// One stored field: where its length byte sits within an entry, how many code-page bytes may
// follow it, and which PollingEntry string it fills or is read from.
struct Field {
  size_t offset;
  size_t capacity;
  std::string PollingEntry::*member;
};

// Each field takes one length byte plus its capacity, which gives the offsets: 0+1+10=11,
// 11+1+20=32, 32+1+100=133, 133+1+10=144, and 144+1+20=165 is kEntrySize.
constexpr Field kFields[] = {
    {0, PollingList::kSerialCapacity, &PollingEntry::SerialNo},
    {11, PollingList::kObjectCapacity, &PollingEntry::ObjectName},
    {32, PollingList::kPhoneCapacity, &PollingEntry::PhoneOrAddress},
    {133, PollingList::kFlagCapacity, &PollingEntry::PollFlag},
    {144, PollingList::kDateCapacity, &PollingEntry::LastPollDate},
};

}  // namespace

std::filesystem::path PollingList::FilePath(const std::filesystem::path& devDir) {
  return devDir / "ListInterrogation.list";
}

std::string PollingList::Cut(std::string_view utf8, size_t capacity) {
  // One code-page byte per character: cutting by characters is exact.
  return std::string(Utf8Prefix(utf8, capacity));
}

// Checks run in order and the first failure is reported. So the 11-character "12a45678901" is
// reported as not all digits rather than too long.
std::string PollingList::SerialProblem(std::string_view serial) {
  if (serial.empty()) return "не указан заводской номер";
  if (serial.find_first_not_of("0123456789") != std::string_view::npos) {
    return "заводской номер \"" + std::string(serial) + "\" состоит не из одних цифр";
  }
  if (serial.size() > kSerialCapacity) {
    return "заводской номер длиннее " + std::to_string(kSerialCapacity) + " цифр";
  }
  return "";
}

// Returns the first problem found: control characters first, then code-page coverage, then length.
// A too-long text with a tab in it therefore reports the tab.
std::string PollingList::TextProblem(std::string_view utf8, size_t capacity,
                                     std::string_view what) {
  const std::string name(what);
  for (char c : utf8) {
    // Compared as unsigned, so bytes of multi-byte UTF-8 characters (0x80 and above) pass this
    // loop and are judged by the round trip below.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return name + " содержит управляющий символ (код " +
             std::to_string(static_cast<unsigned char>(c)) + ")";
    }
  }
  // The round trip tells a character the file cannot hold from a real '?'.
  if (Cp1251ToUtf8(Utf8ToCp1251(utf8)) != utf8) {
    return name + " содержит символы, которые нельзя сохранить в кодировке Windows-1251";
  }
  // Length is counted in characters, matching one code-page byte per character in the file.
  if (Utf8Length(utf8) > capacity) {
    return name + " длиннее " + std::to_string(capacity) + " символов";
  }
  return "";
}

// Counts from the front and stops at the first empty serial, so entries after a gap are never
// counted.
int PollingList::Count() const {
  int n = 0;
  while (n < kCapacity && !entries_[static_cast<size_t>(n)].Empty()) ++n;
  return n;
}

void PollingList::Clear() { entries_.fill(PollingEntry{}); }

// Starts from kFileSize zero bytes, so empty entries and the unused tail of each field stay zero;
// a zero serial length byte is what marks an empty entry. Each field is cut to its capacity before
// conversion, so with one code-page byte per character the copy stays inside its field.
std::string PollingList::Encode() const {
  std::string out(kFileSize, '\0');
  for (size_t i = 0; i < entries_.size(); ++i) {
    char* entry = out.data() + i * kEntrySize;
    for (const Field& f : kFields) {
      const std::string bytes = Utf8ToCp1251(Cut(entries_[i].*f.member, f.capacity));
      entry[f.offset] = static_cast<char>(bytes.size());
      std::memcpy(entry + f.offset + 1, bytes.data(), bytes.size());
    }
  }
  return out;
}

void PollingList::Decode(std::string_view bytes) {
  Clear();
  // Only whole entries are read. A 370-byte input gives entries 1 and 2 (330 bytes) and ignores
  // the trailing 40. Bytes past kFileSize are never looked at.
  for (size_t i = 0; i < entries_.size() && (i + 1) * kEntrySize <= bytes.size(); ++i) {
    const char* entry = bytes.data() + i * kEntrySize;
    for (const Field& f : kFields) {
      // A length beyond the field's room cannot be ours: read what fits.
      size_t len = static_cast<uint8_t>(entry[f.offset]);
      if (len > f.capacity) len = f.capacity;
      entries_[i].*f.member = Cp1251ToUtf8(std::string_view(entry + f.offset + 1, len));
    }
  }
  // The first empty serial ends the list: nothing after it is an entry.
  for (int n = Count(); n < kCapacity; ++n) entries_[static_cast<size_t>(n)] = PollingEntry{};
}

// Clear comes first, so a missing or unreadable file leaves an empty list rather than the previous
// one. If exists itself reports an error, the code goes on and lets fopen decide.
PollingListStatus PollingList::Load(const std::filesystem::path& file) {
  Clear();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !ec) return {};
  const PollingListStatus failed{PollingListError::Open,
                                 "Ошибка22: Ошибка открытия данных списка приборов"};
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return failed;
  std::string bytes(kFileSize, '\0');
  // A short read without ferror is end of file and is accepted; only a read error fails the load.
  const size_t got = std::fread(bytes.data(), 1, kFileSize, f);
  const bool error = std::ferror(f) != 0;
  std::fclose(f);
  if (error) return failed;
  bytes.resize(got);
  Decode(bytes);
  return {};
}

PollingListStatus PollingList::Save(const std::filesystem::path& file) const {
  std::string why;
  // WriteFileWhole is asked to replace the existing file and fills why with the system's reason,
  // which is appended to the numbered message.
  if (!WriteFileWhole(file.string(), Encode(), Existing::Replace, &why)) {
    return {PollingListError::Write,
            "Ошибка23: Ошибка записи списка опрашиваемых приборов в файл " + file.string() + ": " +
                why};
  }
  return {};
}

// All validation happens before any field is touched, so a refused Add leaves the list unchanged.
// The new entry goes at index Count(), right after the last filled one.
PollingListStatus PollingList::Add(std::string_view serial, std::string_view object,
                                   std::string_view phone) {
  const int n = Count();
  if (n >= kCapacity) return {PollingListError::Add, "Невозможно Добавить прибор"};
  std::string why = SerialProblem(serial);
  if (why.empty()) why = TextProblem(object, kObjectCapacity, "название объекта");
  if (why.empty()) why = TextProblem(phone, kPhoneCapacity, "телефон (адрес)");
  if (!why.empty()) return {PollingListError::Add, "Невозможно Добавить прибор: " + why};
  PollingEntry& e = entries_[static_cast<size_t>(n)];
  e.SerialNo = std::string(serial);
  e.ObjectName = std::string(object);
  e.PhoneOrAddress = std::string(phone);
  // A new entry is switched on and has no poll date until a poll is dated.
  e.PollFlag = PollingEntry::kOn;
  e.LastPollDate.clear();
  return {};
}

// n is 1-based: MoveUp(3) swaps indexes 2 and 1. An n of 1 or less, or past Count(), changes
// nothing and still returns success.
PollingListStatus PollingList::MoveUp(int n) {
  if (n < 2 || n > Count()) return {};
  std::swap(entries_[static_cast<size_t>(n - 1)], entries_[static_cast<size_t>(n - 2)]);
  return {};
}

PollingListStatus PollingList::MoveDown(int n) {
  // n == Count() is refused so that the last entry is never swapped with the empty slot below it.
  if (n < 1 || n >= Count()) return {};
  std::swap(entries_[static_cast<size_t>(n - 1)], entries_[static_cast<size_t>(n)]);
  return {};
}

// Every later slot shifts up by one, empty ones included, and the last slot is reset. On a full
// list, Delete(255) skips the loop and only resets slot 255.
PollingListStatus PollingList::Delete(int n) {
  const int count = Count();
  if (n < 1 || n > count) return {};
  for (int i = n; i < kCapacity; ++i) {
    entries_[static_cast<size_t>(i - 1)] = std::move(entries_[static_cast<size_t>(i)]);
  }
  entries_[kCapacity - 1] = PollingEntry{};
  return {};
}

PollingListStatus PollingList::Edit(int n, std::string_view object, std::string_view phone,
                                    bool on) {
  // Only a filled entry can be edited; an n outside 1..255 or an empty entry returns success with
  // nothing changed. The serial and last poll date are left as they were.
  if (!Valid(n) || Entry(n).Empty()) return {};
  std::string why = TextProblem(object, kObjectCapacity, "название объекта");
  if (why.empty()) why = TextProblem(phone, kPhoneCapacity, "телефон (адрес)");
  if (!why.empty()) return {PollingListError::Add, "Невозможно изменить прибор: " + why};
  PollingEntry& e = Entry(n);
  e.ObjectName = std::string(object);
  e.PhoneOrAddress = std::string(phone);
  e.PollFlag = on ? PollingEntry::kOn : PollingEntry::kOff;
  return {};
}

// Both setters ignore an n outside 1..kCapacity and cut to the field's capacity instead of
// refusing.
void PollingList::SetSerial(int n, std::string_view serial) {
  if (Valid(n)) Entry(n).SerialNo = Cut(serial, kSerialCapacity);
}

void PollingList::SetLastPollDate(int n, std::string_view date) {
  if (Valid(n)) Entry(n).LastPollDate = Cut(date, kDateCapacity);
}

}  // namespace vorn
