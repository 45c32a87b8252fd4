// Parameter-change records (16 bytes each, up to the end marker) decoded
// against a settings image. Input: the image's first bytes up to a length
// given by the first two bytes, then the records.
#include <algorithm>
#include <array>

#include "fuzz/FuzzSupport.h"
#include "main/archive/ParamRecord.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const size_t imageBytes = static_cast<size_t>(in.Byte() | (in.Byte() << 8)) % 4097;
  std::array<uint8_t, 4096> image;
  image.fill(0xFF);
  auto head = in.Take(imageBytes);
  std::copy(head.begin(), head.end(), image.begin());
  while (in.Left() >= 16) {
    const uint8_t* rec = in.Take(16).data();
    if (ParamRecord::IsEndMarker(rec)) break;
    ParamRow row = ParamRecord::Decode(rec, image);
    (void)ParamRecordHeading(row.type);
    (void)ParamRecord::DateTimeText(ParamRecord::ClampedStamp(rec + 1));
    (void)ParamParameterText(rec[0]);
    (void)ParamSensorText(rec[1]);
  }
  return 0;
}
