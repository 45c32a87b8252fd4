#pragma once
// The registry of known devices, "Vorn2dev.dbf" in DevDir: register or
// refresh the connected device, list, search by serial, delete, and select
// a device for viewing its archives without a connection. Serials are
// compared by their number, so "0012345" and "12345" are one device.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/Host.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/link/LinkFields.h"

namespace vorn {

struct RegistryRow {
  int64_t recNo = -1;  // row in the file
  std::string id, serial, ident, us, owner, start, po, data, telefon;
};

// The connection window's boxes and fields that decide what is remembered.
struct RegisterRequest {
  bool usePhone = false;  // "Использовать телефон, введенный ниже"
  bool useAddress = false;  // "Использовать адрес, введенный ниже"
  std::string phone;
  std::string address;
};

enum class RegistryStatus { Ok, NoRegistry, NotRegistered, BadSerial, DbError };

// How choosing a registered device went.
enum class DeviceChoice {
  Loaded,      // its saved settings image was read
  NoSettings,  // its ".usd" file is missing or unreadable; the user was told
  NotListed,   // no such device in the list
};

// What a user may correct in a registry row: who owns the device, where it
// meters, and how it is reached. The serial and what the device reports
// about itself (type, start, program version and date) are not edited.
struct RegistryEdit {
  std::string owner, us, telefon;
};

class DeviceRegistry {
 public:
  DeviceRegistry(Host& host, std::filesystem::path devDir);

  std::filesystem::path Path() const { return PathIn(devDir_); }
  // The registry file of a devices folder, whatever the case of its name.
  static std::filesystem::path PathIn(const std::filesystem::path& devDir);
  bool Exists() const;

  // Inserts the device of a settings read, or refreshes its row; then
  // selects it as the current device. `link` says whether a polling run read
  // it and over which link (an RS-485 address or a telephone number is
  // remembered). A box whose number was remembered is unchecked in `request`.
  RegistryStatus RegisterDevice(const DeviceSnapshot& device, const LinkFields& link,
                                RegisterRequest& request, CurrentDevice& current);

  // Rows that are not deleted, in file order.
  std::vector<RegistryRow> List() const;
  // The same; none when the file is missing or cannot be read as a table.
  std::optional<std::vector<RegistryRow>> TryList() const;
  // TryList for readers that ask the user nothing (no host): the registry
  // of the devices folder `devDir`.
  static std::optional<std::vector<RegistryRow>> ReadRows(const std::filesystem::path& devDir);
  // The row of a serial (numeric comparison); none when absent or not digits.
  std::optional<RegistryRow> FindBySerial(const std::string& serial) const;
  // Index of the serial in `rows` (numeric comparison), -1 when absent.
  static int IndexOfSerial(const std::vector<RegistryRow>& rows, const std::string& serial);
  bool Delete(const RegistryRow& row);
  // Writes a user's correction into the row of `row.serial` in place (a
  // crash leaves the old or the new row); texts are cut to their limits
  // (owner and object 18, telephone or address 30 characters, and the
  // field's width) with double quotes turned into blanks, as registering
  // writes them. `stored` gets the row as written.
  RegistryStatus Edit(const RegistryRow& row, const RegistryEdit& edit,
                      RegistryRow* stored = nullptr);

  // Loads the row as the current device, and its saved settings image and
  // totals as `device`. NoSettings (the user told, `device` as it was) when
  // the ".usd" file was not found.
  DeviceChoice SelectDevice(const RegistryRow& row, DeviceSnapshot& device, CurrentDevice& current);

  // A registry file in `devDir` that is no dBase table any more (cut short,
  // emptied) is renamed to "Vorn2dev.dbf.damaged-YYYYMMDD-HHMMSS", made anew
  // and filled with a row for every device directory "V2_<serial>" under
  // `dataDir` whose ".usd" settings image is there (identity, start and
  // program from the image; telephones are lost). Returns the user text
  // saying so; none when the registry was sound or missing.
  static std::optional<std::string> RepairIfDamaged(const std::filesystem::path& devDir,
                                                    const std::filesystem::path& dataDir);

  // "<name>  З/н:<serial>  Владелец:... " for the status bar.
  static std::string StatusText(const CurrentDevice& current, const DeviceSnapshot* device);
  // Text of the programming stamp as stored in DATA: the stamp text from
  // its seventh character ("" for "Нет").
  static std::string ProgrammedAtText(const std::string& stampText);
  // Cut to `chars` characters with double quotes turned into spaces.
  static std::string Clean(const std::string& utf8, size_t chars);

 private:
  void LoadCurrent(const RegistryRow& row, CurrentDevice& current) const;
  Host& host_;
  std::filesystem::path devDir_;
};

}  // namespace vorn
