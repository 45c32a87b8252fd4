// The network monitor's files of any content: the device list
// "TavloDevices.list", the options "Zelto.top", and the stamped records of
// "TavloData.list" and the history files. Whatever loads must save and load
// back the same.
#include <cstdlib>

#include "common/StampedRecordFile.h"
#include "fuzz/FuzzSupport.h"
#include "netmon/core/DeviceList.h"
#include "netmon/core/ZeltoOptions.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputReader in(data, size);
  const uint8_t which = in.Byte() % 3;
  const auto rest = in.Rest();
  const std::string dir = fuzz::ScratchDir();
  if (which == 0) {
    fuzz::WriteWhole(dir + "/TavloDevices.list", rest.data(), rest.size());
    const auto list = netmon::LoadDeviceList(dir);
    for (const auto& e : list) (void)netmon::DeviceGridRow(e);
    if (!netmon::SaveDeviceList(dir, list)) std::abort();
    const auto back = netmon::LoadDeviceList(dir);
    if (back.size() != list.size()) std::abort();
  } else if (which == 1) {
    fuzz::WriteWhole(dir + "/Zelto.top", rest.data(), rest.size());
    const auto settings = netmon::LoadMonitorSettings(dir);
    if (settings.ComPort < 1 || settings.ComPort > 4) std::abort();
    if (settings.TimerIntervalMs() <= 0) std::abort();
    for (int slot = 0; slot < 22; ++slot) (void)netmon::ReadOption(dir, slot);
  } else {
    const std::string path = dir + "/TavloData.list";
    fuzz::WriteWhole(path, rest.data(), rest.size());
    const auto read = ReadStampedRecords(path);
    if (read.Records.size() != rest.size() / StampedRecord::kSize) std::abort();
    if (AppendStampedRecords(path, read.Records) != StampedFileStatus::Ok) std::abort();
    if (ReadStampedRecords(path).TornBytes != 0) std::abort();
  }
  return 0;
}
