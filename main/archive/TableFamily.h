#pragma once
// Table families of the archive tables: the layout of a channel's 26-byte
// archive record and the columns of its dBase table.
#include <optional>
#include <string_view>

#include "main/device/DeviceKind.h"

namespace vorn {

enum class TableFamily {
  GVRas,  // gas or air by flowmeter ('B', 'V')
  C3H8,   // liquefied propane ('P'): GVRas columns, volumes not scaled
  GVSU,   // gas or air by orifice ('A', 'D')
  Par,    // steam ('Q', 'S')
  Heat,   // heat channel 1 of a heat device
  Fluid,  // liquid ('L')
};

// "GVRas", "C3H8", "GVSU", "Par", "Heat", "Fluid".
std::string_view TableFamilyName(TableFamily family);

// Family whose records a channel of this medium produces (the download's
// channel walk); nullopt for media without an archive table.
std::optional<TableFamily> RecordFamilyOfMedium(char medium);

// Template a channel's tables are copied from when a device's tables are
// prepared: a heat device only has heat and liquid tables; propane channels
// use the GVRas columns.
std::optional<TableFamily> TemplateFamilyOfMedium(DeviceKind deviceKind, char medium);

}  // namespace vorn
