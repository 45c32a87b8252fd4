#pragma once
// Reads the device's parameter-change archive (flash sector 5) and stores
// one row per record in the device's "0A" table. The table is replaced only
// after the archive was read to its end marker (or to the end of the
// sector), so an interrupted read keeps the rows stored before.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/Host.h"
#include "main/archive/ParamRecord.h"
#include "main/link/DeviceService.h"
#include "main/link/LinkFields.h"

namespace vorn {

class ParamArchiveReader {
 public:
  ParamArchiveReader(Host& host, DeviceService& link, LinkFields& fields);

  // `image` names contract-value parameters. `rows` receives the decoded
  // records (the window's list). True when the table now holds them.
  bool Read(const std::filesystem::path& tablePath, std::span<const uint8_t> image,
            std::vector<ParamRow>& rows);

  // Reads the archive only; true when it ended properly.
  bool ReadArchive(std::span<const uint8_t> image, std::vector<ParamRow>& rows);
  // Replaces the table's rows by `rows` (new file, then rename); shows the
  // error texts and sets AbortCode on failure.
  bool ReplaceTable(const std::filesystem::path& tablePath, const std::vector<ParamRow>& rows);

  // Flash requests made by the last read.
  int Requests() const { return requests_; }
  // What the table replacement could not save and why; empty when it did.
  const std::string& WriteFailure() const { return writeFailure_; }

 private:
  Host& host_;
  DeviceService& link_;
  LinkFields& fields_;
  int requests_ = 0;
  std::string writeFailure_;
};

}  // namespace vorn
