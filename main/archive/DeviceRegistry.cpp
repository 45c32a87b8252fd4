/*
 * Keeps the DBF registry of known devices in step with what the program reads from devices and
 * with their side files. Rows are matched by serial after trailing blanks are trimmed and leading
 * zeros dropped. Each change opens the table, writes, flushes and closes it, then reads the row
 * again through FindBySerial, so callers see what the file holds. RegisterDevice adds or refreshes
 * a row after a settings read and may ask whether to keep a phone or address; SelectDevice fills
 * CurrentDevice from a row and loads ".usd" and ".vc" to set the date range. RepairIfDamaged
 * rebuilds a table with a bad header from the "V2_" directories.
 */
#include "main/archive/DeviceRegistry.h"

#include <algorithm>
#include <memory>

#include "common/AtomicFile.h"
#include "common/Bytes.h"
#include "common/Utf8Text.h"
#include "common/dbf/DbfTable.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/ClockStamp.h"
#include "main/device/DeviceIdentity.h"
#include "main/device/DeviceKind.h"
#include "main/device/ImageLayout.h"

namespace vorn {

namespace {

// The numeric form two serials are compared by; empty when not digits.
std::string SerialKey(const std::string& s) {
  // Trailing blanks are dropped before the digit check: "001234  " gives key "1234".
  std::string t = s;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // A serial that is not digits gives an empty key, which IndexOfSerial never matches.
  if (!DeviceIdentity::IsValidSerial(t)) return "";
  return DeviceIdentity::CanonicalSerial(t);
}

RegistryRow RowOf(const DbfRecord& r) {
  RegistryRow row;
  // The record number is kept so Delete and Edit can address the same record later.
  row.recNo = r.RecNo();
  row.id = r.GetText("ID");
  row.serial = r.GetText("SERIAL");
  row.ident = r.GetText("IDENT");
  row.us = r.GetText("US");
  row.owner = r.GetText("OWNER");
  row.start = r.GetText("START");
  row.po = r.GetText("PO");
  row.data = r.GetText("DATA");
  row.telefon = r.GetText("TELEFON");
  return row;
}

void Timed(Host& host, int seconds, const std::string& text) {
  // Shows the text for `seconds`; AskTimed below passes 10 to AskYesNo in the same position.
  host.dialogs.ShowMessageBox(text, seconds);
}

Answer AskTimed(Host& host, const std::string& text, const std::string& caption) {
  return host.dialogs.AskYesNo(text, caption, 10);
}

// Sets a text column, cut to the column's width as the table defines it.
bool Put(DbfRecord& rec, const DbfTable& t, const char* column, const std::string& value) {
  // A missing column returns false, which fails the whole && chain of the caller.
  int f = t.FieldIndex(column);
  if (f < 0) return false;
  size_t width = static_cast<size_t>(t.Fields()[f].width);
  std::string v = Utf8Sub(value, 0, width);
  // Cyrillic letters take one byte in the file: cut by characters.
  return rec.SetText(f, v).ok();
}

// Doubles each single quote: O'Neil becomes 'O''Neil'. Used only to build message text.
std::string Quote(const std::string& v) {
  std::string q = "'";
  for (char c : v) {
    q += c;
    if (c == '\'') q += '\'';
  }
  return q + "'";
}

}  // namespace

DeviceRegistry::DeviceRegistry(Host& host, std::filesystem::path devDir)
    : host_(host), devDir_(std::move(devDir)) {}

std::filesystem::path DeviceRegistry::PathIn(const std::filesystem::path& devDir) {
  // The registry name is looked up without regard to case.
  return FindPathNoCase((devDir / kRegistryFileName).string());
}

bool DeviceRegistry::Exists() const {
  std::error_code ec;
  return std::filesystem::exists(Path(), ec);
}

std::string DeviceRegistry::Clean(const std::string& utf8, size_t chars) {
  // Cuts to `chars` characters, not bytes, and turns double quotes into spaces.
  std::string s = Utf8Sub(utf8, 0, chars);
  std::replace(s.begin(), s.end(), '"', ' ');
  return s;
}

std::string DeviceRegistry::ProgrammedAtText(const std::string& stampText) {
  // Drops the first 6 characters of the stamp text and keeps up to 64 more; a text of 6 characters
  // or fewer gives an empty string.
  return Utf8Length(stampText) > 6 ? Utf8Sub(stampText, 6, 64) : std::string();
}

std::vector<RegistryRow> DeviceRegistry::List() const {
  // An unreadable table looks like an empty list here; TryList lets a caller tell the two apart.
  return TryList().value_or(std::vector<RegistryRow>{});
}

std::optional<std::vector<RegistryRow>> DeviceRegistry::TryList() const {
  return ReadRows(devDir_);
}

std::optional<std::vector<RegistryRow>> DeviceRegistry::ReadRows(
    const std::filesystem::path& devDir) {
  DbfTable t;
  // Opened read-only and read with the default query.
  if (!t.Open(PathIn(devDir).string(), DbfOpenMode::ReadOnly).ok()) return std::nullopt;
  std::vector<DbfRecord> rows;
  if (!t.Select(DbfQuery(), rows).ok()) return std::nullopt;
  std::vector<RegistryRow> out;
  for (const auto& r : rows) out.push_back(RowOf(r));
  return out;
}

// Returns the first row whose key matches; with duplicate serials the earlier row wins, and an
// invalid serial gives -1.
int DeviceRegistry::IndexOfSerial(const std::vector<RegistryRow>& rows, const std::string& serial) {
  std::string key = SerialKey(serial);
  if (key.empty()) return -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (SerialKey(rows[i].serial) == key) return static_cast<int>(i);
  }
  return -1;
}

std::optional<RegistryRow> DeviceRegistry::FindBySerial(const std::string& serial) const {
  // Reads the whole table on every call.
  auto rows = List();
  int i = IndexOfSerial(rows, serial);
  if (i < 0) return std::nullopt;
  return rows[static_cast<size_t>(i)];
}

bool DeviceRegistry::Delete(const RegistryRow& row) {
  DbfTable t;
  // A negative record number means the row did not come from the file; the record is marked
  // deleted, then flushed.
  if (row.recNo < 0 || !t.Open(Path().string()).ok()) return false;
  return t.SetDeleted(static_cast<uint32_t>(row.recNo), true).ok() && t.Flush().ok();
}

RegistryStatus DeviceRegistry::Edit(const RegistryRow& row, const RegistryEdit& edit,
                                    RegistryRow* stored) {
  if (!Exists()) return RegistryStatus::NoRegistry;
  // The row is found again by its serial: the list on screen may be older
  // than the file.
  const auto existing = FindBySerial(row.serial);
  if (!existing) return RegistryStatus::NotRegistered;
  DbfTable t;
  if (!t.Open(Path().string()).ok()) return RegistryStatus::DbError;
  DbfRecord rec;
  const auto recNo = static_cast<uint32_t>(existing->recNo);
  // Only OWNER, US and TELEFON change, cut to 18, 18 and 30 characters and then to the column
  // width.
  const bool ok = t.Read(recNo, rec).ok() && Put(rec, t, "OWNER", Clean(edit.owner, 18)) &&
                  Put(rec, t, "US", Clean(edit.us, 18)) &&
                  Put(rec, t, "TELEFON", Clean(edit.telefon, 30)) && t.Update(recNo, rec).ok() &&
                  t.Flush().ok();
  if (!ok) return RegistryStatus::DbError;
  // Closed before reading back, because FindBySerial opens the file again.
  t.Close();
  if (stored) {
    const auto again = FindBySerial(row.serial);
    if (!again) return RegistryStatus::DbError;
    *stored = *again;
  }
  return RegistryStatus::Ok;
}

RegistryStatus DeviceRegistry::RegisterDevice(const DeviceSnapshot& device, const LinkFields& link,
                                              RegisterRequest& request, CurrentDevice& current) {
  if (!Exists()) return RegistryStatus::NoRegistry;
  const std::string s = device.Serial;
  // An empty serial means no settings read has completed; nothing is shown.
  if (s.empty()) return RegistryStatus::NotRegistered;  // no completed settings read
  if (!DeviceIdentity::IsValidSerial(s)) {
    Timed(host_, 10, "При выполнении программы произошла ошибка");
    return RegistryStatus::BadSerial;
  }
  auto existing = FindBySerial(s);

  bool remember = false;
  bool phoneAsked = false, addressAsked = false;
  // A known device in a batch polling run keeps the phone without a question; otherwise the user
  // is asked.
  if (request.usePhone) {
    if (existing && link.BatchPolling) {
      remember = true;
    } else {
      remember =
          AskTimed(host_, "Запомнить телефонный номер " + request.phone + " за прибором " + s + "?",
                   "Подтверждение") == Answer::Yes;
    }
    phoneAsked = remember;
  }
  // A polling run reads the entry's address, not the one entered in the
  // connection window: nothing to ask, nothing of the window's to store.
  if (request.useAddress && !link.BatchPolling) {
    // When both a phone and an address are in use, this answer is the one that decides `remember`.
    remember = AskTimed(host_, "Запомнить адрес " + request.address + " за прибором " + s + "?",
                        "Подтверждение") == Answer::Yes;
    addressAsked = remember;
  }
  // Whatever was agreed to be stored is cleared from the request.
  if (phoneAsked) request.usePhone = false;
  if (addressAsked) request.useAddress = false;
  // RS485 links keep the address in the TELEFON column, other links the phone.
  const std::string telefon = link.LinkKind == LinkKind::RS485 ? request.address : request.phone;

  const DevImage& obj = device.Settings();
  // Character limits before the column cut; START and DATA are cut shorter than the others.
  const std::string ident = Clean(device.Identity.name, 10);
  const std::string us = Clean(device.Identity.object, 18);
  const std::string owner = Clean(device.Identity.owner, 18);
  const std::string start = Clean(device.StartText, 17);
  const std::string po = Clean(obj.ProgramVersion(), 20);
  const std::string data = Clean(ProgrammedAtText(obj.ProgrammedAt().Text()), 11);
  const std::string tel = Clean(telefon, 30);

  DbfTable t;
  if (!t.Open(Path().string()).ok()) {
    Timed(host_, 10, "При выполнении программы произошла ошибка");
    return RegistryStatus::DbError;
  }
  if (!existing) {
    // The new ID is the row count plus one; if Count fails, `count` stays 0 and the ID is 1.
    size_t count = 0;
    t.Count(DbfQuery(), count);
    DbfRecord rec = t.NewRecord();
    bool ok = rec.SetNumber("ID", static_cast<double>(count + 1)).ok() &&
              Put(rec, t, "SERIAL", Clean(s, 10)) && Put(rec, t, "IDENT", ident) &&
              Put(rec, t, "US", us) && Put(rec, t, "OWNER", owner) && Put(rec, t, "START", start) &&
              Put(rec, t, "PO", po) && Put(rec, t, "DATA", data) &&
              (!remember || Put(rec, t, "TELEFON", tel));
    if (!ok || !t.Append(rec).ok() || !t.Flush().ok()) {
      Timed(host_, 10, "При выполнении программы произошла ошибка");
      return RegistryStatus::DbError;
    }
  } else {
    // A read that did not finish leaves some texts unset: what is stored
    // for them stays rather than being blanked.
    const bool unfinished = host_.AbortCode != AbortCode::None;
    auto refresh = [&](DbfRecord& rec, const char* column, const std::string& value) {
      // Empty values are skipped only after an unfinished read; otherwise an empty value is
      // written as it is.
      return (unfinished && value.empty()) || Put(rec, t, column, value);
    };
    DbfRecord rec;
    // IDENT, OWNER and SERIAL of an existing row are left as stored.
    bool ok = t.Read(static_cast<uint32_t>(existing->recNo), rec).ok() && refresh(rec, "US", us) &&
              refresh(rec, "START", start) && refresh(rec, "PO", po) &&
              refresh(rec, "DATA", data) && (!remember || Put(rec, t, "TELEFON", tel));
    if (!ok || !t.Update(static_cast<uint32_t>(existing->recNo), rec).ok() || !t.Flush().ok()) {
      // The message shows the attempted change as an UPDATE statement with quoted values.
      std::string sql = "UPDATE Vorn2dev.dbf SET US = " + Quote(us) + ", START = " + Quote(start) +
                        ", PO = " + Quote(po) + ", DATA = " + Quote(data) +
                        (remember ? ", TELEFON = " + Quote(tel) : std::string()) +
                        " Where SERIAL = " + Quote(s);
      AskTimed(host_, "Ошбика SetDataDev " + sql, "Ошибка");
      return RegistryStatus::DbError;
    }
  }
  t.Close();
  // Read back so `current` gets the text as the columns stored it.
  auto row = FindBySerial(s);
  if (!row) {
    Timed(host_, 10, "При выполнении программы произошла ошибка");
    return RegistryStatus::DbError;
  }
  LoadCurrent(*row, current);
  return RegistryStatus::Ok;
}

void DeviceRegistry::LoadCurrent(const RegistryRow& row, CurrentDevice& current) const {
  // Limits are in characters; the serial becomes its canonical form when valid, else its first 10
  // characters.
  current.object = Utf8Sub(row.us, 0, 18);
  current.owner = Utf8Sub(row.owner, 0, 10);
  current.name = Utf8Sub(row.ident, 0, 10);
  std::string key = SerialKey(row.serial);
  current.serial = key.empty() ? Utf8Sub(row.serial, 0, 10) : key;
  current.programmedAt = Utf8Sub(row.data, 0, 10);
  current.start = Utf8Sub(row.start, 0, 20);
  current.phoneOrAddress = Utf8Sub(row.telefon, 0, 30);
  current.programVersion = Utf8Sub(row.po, 0, 18);
  current.selected = true;
}

std::optional<std::string> DeviceRegistry::RepairIfDamaged(const std::filesystem::path& devDir,
                                                           const std::filesystem::path& dataDir) {
  const std::string path = FindPathNoCase((devDir / kRegistryFileName).string());
  {
    DbfTable probe;
    // Any open result other than BadHeader, success included, means there is nothing to repair.
    if (probe.Open(path, DbfOpenMode::ReadOnly).code != DbfError::BadHeader) {
      return std::nullopt;
    }
  }
  // The damaged file is moved aside before a new empty table is created at the same path; an empty
  // name means the move failed.
  const std::string aside = RenameAside(path);
  if (aside.empty() || !DbfTable::Create(path, RegistryTableSchema()).ok()) {
    return "Список приборов " + path + " повреждён и не может быть восстановлен";
  }
  // Devices in the order of their serial numbers.
  std::vector<std::pair<uint64_t, std::string>> serials;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dataDir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only directories named "V2_" plus digits count, and the prefix is matched with its case
    // here.
    if (name.rfind("V2_", 0) != 0 || !it->is_directory(ec)) continue;
    const std::string serial = name.substr(3);
    // At most 10 digits fit in 64 bits, so stoull cannot overflow; the pair holds the number and
    // its canonical text.
    if (IsValidSerial(serial)) serials.emplace_back(std::stoull(serial), CanonicalSerial(serial));
  }
  // "V2_0012345" of an older version and "V2_12345" are one device.
  std::sort(serials.begin(), serials.end());
  serials.erase(std::unique(serials.begin(), serials.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                serials.end());
  DbfTable t;
  int restored = 0;
  if (t.Open(path).ok()) {
    for (const auto& [number, serial] : serials) {
      SettingsImage image{};
      // A device without a readable ".usd" of 4096 bytes is skipped and not counted.
      if (!ReadUsd(UsdPath(devDir, serial), image).ok()) continue;
      const DeviceKind kind = DeviceKindOfImage(image);
      const std::unique_ptr<DevImage> obj = NewSettingsObject(kind);
      obj->LoadImage(image);
      const DeviceIdentity id = DeviceIdentity::FromImage(image, kind);
      DbfRecord rec = t.NewRecord();
      // IDs run from 1 over the rows actually added; START is cut to 20 characters, then to 17;
      // TELEFON stays empty.
      const bool ok =
          rec.SetNumber("ID", restored + 1).ok() && Put(rec, t, "SERIAL", serial) &&
          Put(rec, t, "IDENT", Clean(id.name, 10)) && Put(rec, t, "US", Clean(id.object, 18)) &&
          Put(rec, t, "OWNER", Clean(id.owner, 18)) &&
          Put(rec, t, "START", Clean(Utf8Prefix(DeviceIdentity::StartText(*obj, kind), 20), 17)) &&
          Put(rec, t, "PO", Clean(obj->ProgramVersion(), 20)) &&
          Put(rec, t, "DATA", Clean(ProgrammedAtText(obj->ProgrammedAt().Text()), 11));
      if (ok && t.Append(rec).ok()) ++restored;
    }
    // The count in the message is of appended rows.
    t.Flush();
  }
  return "Список приборов " + path + " был повреждён и сохранён как " + aside +
         "; восстановлено приборов: " + std::to_string(restored);
}

DeviceChoice DeviceRegistry::SelectDevice(const RegistryRow& row, DeviceSnapshot& device,
                                          CurrentDevice& current) {
  // Filled first, so `current` shows the row even when its settings file is missing.
  LoadCurrent(row, current);
  const std::string serial = current.serial;
  SettingsImage image{};
  // An invalid serial is handled like a missing file.
  DeviceFileStatus usd = DeviceIdentity::IsValidSerial(serial)
                             ? ReadUsd(UsdPath(devDir_, serial), image)
                             : DeviceFileStatus{DeviceFileError::BadSerial, ""};
  if (!usd.ok()) {
    host_.dialogs.ShowMessageBox("Информация о настройке прибора з/н " + serial + " отсутствует");
    return DeviceChoice::NoSettings;
  }
  // The device just read keeps what it said (clock, identity, start);
  // another device has said nothing yet.
  if (!device.Serial.empty() && device.Serial == serial) {
    device.SetImage(image);
  } else {
    device = DeviceSnapshot::FromImage(image);
  }

  TDateTime now = host_.clock.Now();
  // The range ends at the current time unless the ".vc" date below is accepted.
  current.LatestDate = now;
  // The start comes from the start-of-operation stamp in the image; no value means it is not a
  // usable date.
  auto earliest = ClockStamp(device.Image().data() + image::kStartOfOperation).ToDateTime();
  bool dateOk = earliest.has_value();
  if (earliest) current.EarliestDate = *earliest;
  VolumeRecord vc;
  // A missing ".vc" leaves the end at now without an error; a present one with a date outside the
  // accepted range marks the dates as bad.
  if (ReadVc(VcPath(devDir_, serial), vc).ok()) {
    device.SetVcTotals(vc);
    if (vc.LatestDate > 0 && vc.LatestDate < 2958466) {
      current.LatestDate = vc.LatestDate;
    } else {
      dateOk = false;
    }
  }
  // On any date failure both ends become the current time.
  if (!dateOk) {
    host_.dialogs.ShowMessageBox("Ошибка системного времени прибора");
    current.EarliestDate = now;
    current.LatestDate = now;
  }
  return DeviceChoice::Loaded;
}

std::string DeviceRegistry::StatusText(const CurrentDevice& current, const DeviceSnapshot* device) {
  std::string clock = "  Сист.время: ------";
  // The clock is shown only when a device is given and its clock date is positive.
  if (device && device->ClockDate > 0) {
    clock = "  Сист.время:" + FormatDate(device->ClockDate);
  }
  return current.name + "  З/н:" + current.serial + "  Владелец:" + current.owner +
         "  Объект:" + current.object + clock + "  Начало раб.:" + current.start;
}

}  // namespace vorn
