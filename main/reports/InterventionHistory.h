#pragma once
// The intervention history: contract values, zero corrections, parameter,
// contract-value, clock, hold and summer/winter changes of a report period
// from the device's parameter-change table, and the current contract values
// of the channels from the settings image.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "main/archive/ParamChange.h"

namespace vorn {

class DevImage;

enum class HistoryMode {
  Text = 0,            // the report's text form
  Word = 1,            // the report's Word form (same lines)
  Channel = 3,         // one channel's current values (settings description)
  ContractValues = 4,  // the contract values only (settings description)
};

struct HistoryRequest {
  HistoryMode mode = HistoryMode::Text;
  int channel = 0;                   // 1..4 in channel mode, else 0
  std::filesystem::path paramTable;  // "V" + serial + "0A.dbf"; may be missing
  DevImage* image = nullptr;         // settings image of the device kind; may be null
  TDateTime begin = 0;
  TDateTime end = 0;
  bool printParamArchive = true;  // "Печатать архив параметров"
  // Start of operation of the current device record ("hh:mm  dd-mm-yyyy").
  std::string startText;
  // Channel mode: the channel's total standard volume and its date.
  double vcTotal = 0;
  TDateTime volumeDate = 0;
};

// One current sensor value of a channel.
struct SensorRow {
  std::string description;
  std::string value;
  std::string unit;
  std::string key;  // type letter + record number
  int channel = 0;
  std::string shortName;
};

struct HistoryResult {
  std::vector<std::string> lines;
  std::vector<std::string> messages;  // for the message window
};

class InterventionHistory {
 public:
  static HistoryResult Build(const HistoryRequest& request);
  // Lines from records already read (stored order).
  static HistoryResult Build(const HistoryRequest& request,
                             const std::vector<ParamChange>& records);

  // Sensor rows of a channel; false when the channel cannot be selected.
  static bool SensorRows(DevImage& image, int channel, std::vector<SensorRow>& rows);
  static std::string ShortName(std::string description);
  static std::string MediumText(char medium);
  // True when the date in the first 11 characters lies in [begin, end].
  static bool InPeriod(const std::string& dateTimeText, TDateTime begin, TDateTime end);
  // Text followed by blanks, cut to `width` characters.
  static std::string Cut(const std::string& text, size_t width);
};

}  // namespace vorn
