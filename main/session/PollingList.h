#pragma once
// The polling list: up to 255 devices downloaded one after another without
// the user. Stored as "ListInterrogation.list" in the device directory: 255
// entries of 165 bytes, each field a length byte and code-page-1251
// characters. The first entry with an empty serial ends the list.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vorn {

struct PollingEntry {
  std::string SerialNo;        // "0000" for a device added by hand, not yet polled
  std::string ObjectName;      // metering site
  std::string PhoneOrAddress;  // number to dial, or network address over RS-485
  std::string PollFlag;        // "Вкл" or "Выкл"
  std::string LastPollDate;    // date and time of the last successful poll

  bool Empty() const { return SerialNo.empty(); }
  bool On() const { return PollFlag == kOn; }

  static constexpr std::string_view kOn = "Вкл";
  static constexpr std::string_view kOff = "Выкл";
  static constexpr std::string_view kUnknownSerial = "0000";
};

enum class PollingListError { None, Open, Write, Add };

struct PollingListStatus {
  PollingListError code = PollingListError::None;
  std::string text;  // the user's words, empty when fine
  bool ok() const { return code == PollingListError::None; }
};

class PollingList {
 public:
  static constexpr int kCapacity = 255;
  static constexpr size_t kEntrySize = 165;
  static constexpr size_t kFileSize = kCapacity * kEntrySize;  // 42075
  // Field capacities in characters (code-page bytes).
  static constexpr size_t kSerialCapacity = 10;
  static constexpr size_t kObjectCapacity = 20;
  static constexpr size_t kPhoneCapacity = 100;
  static constexpr size_t kFlagCapacity = 10;
  static constexpr size_t kDateCapacity = 20;

  static std::filesystem::path FilePath(const std::filesystem::path& devDir);

  // Entries 1..Count(); the rest are empty.
  int Count() const;
  const PollingEntry& Entry(int n) const { return entries_.at(static_cast<size_t>(n - 1)); }
  PollingEntry& Entry(int n) { return entries_.at(static_cast<size_t>(n - 1)); }
  void Clear();

  // Every entry empty, then as many as the file holds (a short file fills
  // the first ones). A missing file is an empty list.
  PollingListStatus Load(const std::filesystem::path& file);
  // All 255 entries, the whole file replaced at once.
  PollingListStatus Save(const std::filesystem::path& file) const;

  std::string Encode() const;  // kFileSize bytes
  void Decode(std::string_view bytes);

  // Into the first empty entry, polled ("Вкл") and never polled yet. Refused,
  // with the reason and nothing stored, when the list is full or a text
  // cannot be stored as typed (see SerialProblem, TextProblem).
  PollingListStatus Add(std::string_view serial, std::string_view object, std::string_view phone);
  // Entry n with the one above / below; nothing happens at the ends.
  PollingListStatus MoveUp(int n);
  PollingListStatus MoveDown(int n);
  // Entry n out; the ones after it move up.
  PollingListStatus Delete(int n);
  // "Изменить": the site, the number and whether to poll; refused, entry
  // unchanged, on the same grounds as Add.
  PollingListStatus Edit(int n, std::string_view object, std::string_view phone, bool on);
  void SetSerial(int n, std::string_view serial);
  void SetLastPollDate(int n, std::string_view date);

  // The text cut to `capacity` code-page characters (never inside a character).
  static std::string Cut(std::string_view utf8, size_t capacity);
  // Why a serial cannot be stored (empty, not digits, longer than its
  // field); empty when it can.
  static std::string SerialProblem(std::string_view serial);
  // Why a text (`what` names it for the user) cannot go into a field of
  // `capacity` characters as typed: too long, a control character, or a
  // character code page 1251 has no room for. Empty when it can.
  static std::string TextProblem(std::string_view utf8, size_t capacity, std::string_view what);

 private:
  bool Valid(int n) const { return n >= 1 && n <= kCapacity; }
  std::array<PollingEntry, kCapacity> entries_;
};

}  // namespace vorn
