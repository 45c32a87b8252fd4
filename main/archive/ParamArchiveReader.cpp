/*
 * Reads the parameter-change archive from its FLASH sector in blocks and decodes each record
 * against the settings image. The rows then replace the table on disk. Read writes the table only
 * after a complete, unaborted read. The table is rebuilt in a ".new" file and renamed over the old
 * one, so a failure leaves the old table. Failures show a numbered message, set the host's
 * AbortCode, and keep the text in writeFailure_.
 */
#include "main/archive/ParamArchiveReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>

#include "common/AtomicFile.h"
#include "common/SystemError.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"

namespace vorn {

namespace {

const char* kColumns[7] = {"F_1BAIT", "F_2BAIT", "F_3", "F_4", "F_5", "F_6", "F_7"};

// Builds the statement text shown in the Ошибка17 message; nothing executes it. Single quotes are
// doubled, so O'Neil becomes 'O''Neil'.
std::string InsertText(const std::string& table, const ParamRow& row) {
  std::string s = "INSERT Into " + table + " (F_1BAIT, F_2BAIT, F_3, F_4, F_5, F_6, F_7) Values (";
  for (size_t i = 0; i < row.fields.size(); ++i) {
    std::string v = row.fields[i];
    std::string quoted;
    for (char ch : v) {
      quoted += ch;
      if (ch == '\'') quoted += '\'';
    }
    s += (i ? ", '" : "'") + quoted + "'";
  }
  return s + ")";
}

}  // namespace

ParamArchiveReader::ParamArchiveReader(Host& host, DeviceService& link, LinkFields& fields)
    : host_(host), link_(link), fields_(fields) {}

bool ParamArchiveReader::ReadArchive(std::span<const uint8_t> image, std::vector<ParamRow>& rows) {
  rows.clear();
  requests_ = 0;
  bool complete = false;
  // The loop ends on an end marker, at the end of the sector, on an abort, or on a failed read.
  for (int address = 0; !complete;) {
    if (host_.AbortCode != AbortCode::None) break;
    // The archive may fill the sector without an end marker.
    int count = std::min(kParamBlockSize, kParamSectorSize - address);
    if (count <= 0) {
      complete = true;
      break;
    }
    std::array<uint8_t, 301> buffer{};
    ++requests_;
    // Over RS232L a failed read aborts as LinkFailed. Otherwise Ошибка15 is shown, unless an abort
    // is already set.
    if (!link_.ReadFLASH(buffer.data(), kParamSector, address, count)) {
      if (host_.AbortCode == AbortCode::None && fields_.LinkKind == LinkKind::RS232L)
        host_.AbortCode = AbortCode::LinkFailed;
      if (host_.AbortCode == AbortCode::None)
        host_.dialogs.ShowMessageBox("Ошибка15: Ошибка в параметрах прибора");
      break;
    }
    address += count;
    // Only whole records in the block are decoded. Rows with type 0 are read but not kept.
    for (int r = 0; r < count / kParamRecordSize; ++r) {
      const uint8_t* rec = buffer.data() + r * kParamRecordSize;
      if (ParamRecord::IsEndMarker(rec)) {
        complete = true;
        break;
      }
      if (host_.AbortCode != AbortCode::None) break;
      ParamRow row = ParamRecord::Decode(rec, image);
      if (row.type != 0) rows.push_back(std::move(row));
    }
    // Runs pending events between blocks, so the window responds and an abort can arrive.
    host_.pump.ProcessMessages();
  }
  // Service mode is finished over RS232L whatever the outcome.
  if (fields_.LinkKind == LinkKind::RS232L) link_.FinishServiceMode();
  // True only if the end marker or the end of the sector was reached with no abort set.
  return complete && host_.AbortCode == AbortCode::None;
}

bool ParamArchiveReader::ReplaceTable(const std::filesystem::path& tablePath,
                                      const std::vector<ParamRow>& rows) {
  const std::string table = tablePath.filename().string();
  std::vector<DbfField> fields = ParamTableSchema();
  {
    DbfTable old;
    // Reuses the existing table's columns when it opens, so the rewrite keeps its layout.
    // Otherwise the default schema is used.
    if (old.Open(tablePath.string(), DbfOpenMode::ReadOnly).ok()) fields = old.Fields();
  }
  writeFailure_.clear();
  // The numbered text stays; the system's reason and the file follow it.
  auto failDelete = [&](const std::string& why) {
    writeFailure_ = "Ошибка16: Ошибка удаления записи параметра прибора delete from " + table +
                    " (" + why + ")";
    host_.dialogs.ShowMessageBox(writeFailure_, 10);
    host_.AbortCode = AbortCode::NoAnswer;
    return false;
  };
  std::filesystem::path tmp = tablePath;
  tmp += ".new";
  std::error_code ec;
  // A leftover ".new" file from an earlier attempt is removed, so Create starts from nothing.
  std::filesystem::remove(tmp, ec);
  if (const DbfStatus made = DbfTable::Create(tmp.string(), fields); !made.ok()) {
    return failDelete(made.text);
  }
  DbfTable t;
  if (const DbfStatus opened = t.Open(tmp.string(), DbfOpenMode::ReadWrite); !opened.ok()) {
    std::filesystem::remove(tmp, ec);
    return failDelete(opened.text);
  }
  for (const ParamRow& row : rows) {
    DbfRecord rec = t.NewRecord();
    DbfStatus st;
    for (size_t i = 0; i < 7 && st.ok(); ++i) st = rec.SetText(kColumns[i], row.fields[i]);
    if (st.ok()) st = t.Append(rec);
    if (!st.ok()) {
      t.Close();
      std::filesystem::remove(tmp, ec);
      writeFailure_ = "Ошибка17: Ошибка записи в таблицу арвхива параметров " +
                      InsertText(table, row) + " (" + st.text + ")";
      host_.dialogs.ShowMessageBox(writeFailure_, 15);
      host_.AbortCode = AbortCode::NoAnswer;
      host_.view.SetText(TransferLabel::ErrorLabel,
                         "Ошибка17:Ошибка записи в таблицу арвхива параметров");
      host_.view.SetErrorLabelVisible(true);
      return false;
    }
  }
  const DbfStatus flushed = t.Flush();
  t.Close();
  // The rename happens only after a good flush; the old table is replaced in one step.
  if (flushed.ok()) std::filesystem::rename(tmp, tablePath, ec);
  if (!flushed.ok() || ec) {
    const std::string why =
        flushed.ok() ? tablePath.string() + ": " + SystemErrorText(ec.value()) : flushed.text;
    std::filesystem::remove(tmp, ec);
    return failDelete(why);
  }
  // The new name must be on the disk too, or the old table may come back.
  if (!SyncDirectory(tablePath.parent_path().string())) {
    return failDelete(tablePath.parent_path().string() + ": " + SystemErrorText(errno));
  }
  return true;
}

bool ParamArchiveReader::Read(const std::filesystem::path& tablePath,
                              std::span<const uint8_t> image, std::vector<ParamRow>& rows) {
  // A failed or aborted read leaves the table on disk untouched.
  if (!ReadArchive(image, rows)) return false;
  return ReplaceTable(tablePath, rows);
}

}  // namespace vorn
