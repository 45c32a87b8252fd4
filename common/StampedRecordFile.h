#pragma once
// Files of 57-byte stamped current-values records: the network monitor's
// shared data file and history files, and the trend files of the live
// monitor. Each record is a date-time (8 bytes), a network address (1 byte,
// 0 in trend files) and the device's 48-byte current-values record.
// A partial record at the end (a write cut by a crash) is never a record:
// readers leave it out and appenders cut it before they write.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/DateTime.h"

namespace vorn {

struct StampedRecord {
  static constexpr int kSize = 57;
  static constexpr int kRecordSize = 48;
  TDateTime Stamp = 0;
  uint8_t Address = 0;
  std::array<uint8_t, kRecordSize> Record{};

  void Encode(uint8_t* out) const;  // kSize bytes
  static StampedRecord Decode(const uint8_t* in);
};

enum class StampedFileStatus { Ok, Missing, ReadFailed, WriteFailed };

struct StampedReadResult {
  StampedFileStatus Status = StampedFileStatus::Ok;
  std::vector<StampedRecord> Records;
  long long TornBytes = 0;  // bytes of a partial last record, left out
  int Errno = 0;
};

// Reads every whole record of the file.
StampedReadResult ReadStampedRecords(const std::string& path);
// The same record by record, for files of any size (one buffer in memory).
// A partial last record is left out. Ok, Missing or ReadFailed (*err set);
// after a failed read the records before it have been handed out.
StampedFileStatus ForEachStampedRecord(const std::string& path,
                                       const std::function<void(const StampedRecord&)>& fn,
                                       int* err = nullptr);

// Appends records; cuts a partial tail first. The file is created when
// missing (its folder must exist). Returns Ok or WriteFailed (Errno set).
StampedFileStatus AppendStampedRecords(const std::string& path,
                                       const std::vector<StampedRecord>& records,
                                       int* err = nullptr);

// Replaces the file whole (temporary file and rename): a reader sees the
// previous content or the new one.
StampedFileStatus ReplaceStampedRecords(const std::string& path,
                                        const std::vector<StampedRecord>& records,
                                        int* err = nullptr);

}  // namespace vorn
