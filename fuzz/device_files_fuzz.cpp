// A device's ".usd" (settings image) and ".vc" (totals) files of any content.
#include "fuzz/FuzzSupport.h"
#include "main/archive/DeviceFiles.h"
#include "main/device/DeviceKind.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string usd = fuzz::ScratchDir() + "/V2_1.usd";
  const std::string vc = fuzz::ScratchDir() + "/V2_1.vc";
  // One input serves as both files, so each run feeds both parsers.
  fuzz::WriteWhole(usd, data, size);
  fuzz::WriteWhole(vc, data, size);
  SettingsImage image{};
  // Only an image or record that was read successfully is written back, over the same path.
  if (ReadUsd(usd, image).ok()) {
    (void)DeviceKindOfImage(image);
    (void)WriteUsd(usd, image);
  }
  VolumeRecord record;
  if (ReadVc(vc, record).ok()) (void)WriteVc(vc, record);
  return 0;
}
