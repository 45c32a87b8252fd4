#pragma once
// The connection window's "Изменить": a device's telephone number or network
// address stored in the TELEFON column of its registry row. The value goes
// into the row as data, cut to the column and with double quotes turned into
// spaces like every registry text.
#include <string>

#include "main/archive/DeviceRegistry.h"

namespace vorn {

// Ok when the row of `serial` (compared by number) now holds `telefon`;
// NoRegistry, NotRegistered (no such row) or DbError otherwise. Nothing is
// shown; the caller reports.
RegistryStatus StoreRegistryTelefon(const DeviceRegistry& registry, const std::string& serial,
                                    const std::string& telefon);

}  // namespace vorn
