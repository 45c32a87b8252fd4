#pragma once
// One row of a device's parameter-change table ("0A") decoded once: what
// kind of change it is and its texts by meaning instead of by column. The
// texts stay as stored (trailing blanks cut), so every reader shows them as
// the table holds them.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/dbf/DbfError.h"

namespace vorn {

// The record types of the archive; the number is the one the list shows.
enum class ParamChangeKind {
  Unknown = 0,
  ConditionalParam = 1,  // a conditionally constant parameter (P, R, C, N, T)
  ZeroCorrection = 2,    // zero correction of a current pressure sensor
  SummerWinter = 3,      // "summer"/"winter" setting
  TotalsReset = 4,
  ClockChange = 5,
  ContractSwitch = 6,  // a contract value switched on or off
  Hold = 7,            // hold of the instantaneous values
  ContractValue = 8,   // a contract value changed
};

// The 'E'/'D' letter of switch records: on/off, or summer/winter.
enum class ParamSwitch { None, On, Off };

struct ParamChange {
  using Fields = std::array<std::string, 7>;  // F_1BAIT .. F_7

  ParamChangeKind kind = ParamChangeKind::Unknown;
  // When the change was made ("07.03.2021  9:0"); a clock change's old time.
  std::string when;
  std::string channel;   // channel number text; empty when the kind has none
  std::string newValue;  // new value; a clock change's new time
  std::string oldValue;  // value before the change
  std::string unit;      // unit of a contract value
  // Parameter letter, zero-corrected sensor number, or the sensor key
  // (descriptor type letter + record number) of a contract value.
  std::string code;
  std::string name;  // name of a contract parameter
  ParamSwitch switched = ParamSwitch::None;

  int Type() const { return static_cast<int>(kind); }
  // Letter of a conditionally constant parameter; 0 when `code` is none.
  char Parameter() const { return code.size() == 1 ? code[0] : '\0'; }
  // Number of a zero-corrected sensor; -1 when `code` is none.
  int Sensor() const;

  // A row as the table stores it.
  static ParamChange Decode(const Fields& stored);
  static const std::array<const char*, 7>& FieldNames();
  // Every row of a table in stored order; NotFound when there is none.
  static DbfStatus ReadTable(const std::filesystem::path& tablePath, std::vector<ParamChange>& out);
};

}  // namespace vorn
