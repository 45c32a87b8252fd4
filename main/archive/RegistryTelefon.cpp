/*
 * Writes a value into the TELEFON column of the registry row for a serial. The function checks
 * that the registry exists, finds the row, opens the DBF table, reads that record, sets the
 * cleaned text cut to the column width, updates the record and flushes. The first failing step
 * ends the chain with DbError.
 */
#include "main/archive/RegistryTelefon.h"

#include "common/dbf/DbfTable.h"

namespace vorn {

RegistryStatus StoreRegistryTelefon(const DeviceRegistry& registry, const std::string& serial,
                                    const std::string& telefon) {
  if (!registry.Exists()) return RegistryStatus::NoRegistry;
  auto row = registry.FindBySerial(serial);
  if (!row || row->recNo < 0) return RegistryStatus::NotRegistered;
  DbfTable t;
  if (!t.Open(registry.Path().string()).ok()) return RegistryStatus::DbError;
  const int f = t.FieldIndex("TELEFON");
  if (f < 0) return RegistryStatus::DbError;
  // The column width is read from the table itself, and DeviceRegistry::Clean cuts the value to
  // that width.
  const size_t width = static_cast<size_t>(t.Fields()[static_cast<size_t>(f)].width);
  DbfRecord rec;
  const auto recNo = static_cast<uint32_t>(row->recNo);
  if (!t.Read(recNo, rec).ok() || !rec.SetText(f, DeviceRegistry::Clean(telefon, width)).ok() ||
      !t.Update(recNo, rec).ok() || !t.Flush().ok()) {
    return RegistryStatus::DbError;
  }
  return RegistryStatus::Ok;
}

}  // namespace vorn
