#pragma once
// The list of the parameter-archive window rebuilt from a device's
// parameter-change table ("0A"): five cells per row (date, time, type
// number, type heading, description).
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

using ParamListRow = std::array<std::string, 5>;

struct ParamListResult {
  std::vector<ParamListRow> rows;
  // Texts for the message window, each once (an unreadable table, a
  // date-time that does not parse).
  std::vector<std::string> messages;
};

class ParamArchiveView {
 public:
  static constexpr const char* kBadTimeText = "Ошибка34: Неправильное время архива параметров";

  // Header of the list rebuilt from the table.
  static const std::array<std::string, 5>& TableHeader();
  // Header while the archive is being read from the device.
  static const std::array<std::string, 5>& ReadingHeader();

  // Every row of the table in stored order. A missing table is an empty
  // list without a message.
  static ParamListResult Build(const std::filesystem::path& tablePath);

  // One table row (F_1BAIT .. F_7, trailing blanks cut); nullopt when the
  // row is of no known type. `badTime` is set when the row's date-time text
  // does not parse: its date and time cells stay empty.
  static std::optional<ParamListRow> RowOf(const std::array<std::string, 7>& fields, bool& badTime);
};

}  // namespace vorn
