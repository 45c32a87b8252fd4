// Archive records as they come out of the device's memory: classified and
// decoded for every table family and archive kind. Input: a selector byte
// (family, kind, steam program version), two bytes of record date, then the
// 26-byte record.
#include <algorithm>

#include "fuzz/FuzzSupport.h"
#include "main/archive/ArchiveDecoder.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t sel = in.Byte();
  const TableFamily family = static_cast<TableFamily>(sel % 6);
  constexpr ArchivePeriod kKinds[3] = {ArchivePeriod::Hourly, ArchivePeriod::Daily,
                                       ArchivePeriod::Monthly};
  const ArchivePeriod kind = kKinds[(sel / 6) % 3];
  const bool mprgV6 = (sel & 0x80) != 0;
  const int days = in.Byte() | (in.Byte() << 8);
  const TDateTime date = EncodeDate(2000, 1, 1) + days;
  RawArchiveRecord raw{};
  auto bytes = in.Take(raw.size());
  std::copy(bytes.begin(), bytes.end(), raw.begin());

  (void)ClassifyRecord(raw);
  (void)DecodeArchiveRecord(raw, kind, family, mprgV6, date);
  (void)DecodeFamilyRecord(raw, family, mprgV6);
  // A block read of nine records starting at the record itself.
  if (size >= 3 + 9 * raw.size()) {
    for (int slot = 0; slot < 9; ++slot) (void)SlotLooksZero(data + 3, slot);
  }
  return 0;
}
