#pragma once
// Decoding of the 26-byte archive records: empty-record rules, each family's
// layout, scaling and the value checks.
#include <string_view>

#include "common/DateTime.h"
#include "main/archive/ArchivePeriod.h"
#include "main/archive/ArchiveRecord.h"

namespace vorn {

// Erased when bytes 1, 2, 3 and 5 are all 0xFF; Skip (all zero) when bytes
// 1, 2, 3 and 5..20 are all 0; Normal otherwise. Bytes 0 and 4 take no part.
RecordState ClassifyRecord(const RawArchiveRecord& raw);

// True when bytes 1..8 of block slot `slot` (0..8) are all zero: the block
// read is repeated (at most twice) before the slot is used.
bool SlotLooksZero(const uint8_t* block, int slot);

// Steam records of program versions starting with "MPrgV6" carry Q at
// offset 14 and no TX.
bool IsMPrgV6(std::string_view programVersion);

struct DecodedRecord {
  RecordState state = RecordState::Normal;
  ArchiveRecord record;
};

// The record as it goes to the table writer of the `kind` archive;
// `recordDate` is K (for the monthly archive the last day of the month).
// Erased hourly records become zeros with NPIT 10, daily with NPIT 240,
// monthly with NPIT = day of K * 240 (the whole month without power).
DecodedRecord DecodeArchiveRecord(const RawArchiveRecord& raw, ArchivePeriod kind,
                                  TableFamily family, bool mprgV6, TDateTime recordDate);

// Layout and checks of one family on a record that is known to be present.
ArchiveRecord DecodeFamilyRecord(const RawArchiveRecord& raw, TableFamily family, bool mprgV6);

}  // namespace vorn
