// The settings record Vorn2a.ini of any content: loaded, read field by
// field, its directories filled and relocated, saved again.
#include "fuzz/FuzzSupport.h"
#include "main/shell/TIniRecord.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::ScratchDir() + "/Vorn2a.ini";
  fuzz::WriteWhole(path, data, size);
  TIniRecord r;
  if (!r.Load(path).ok()) return 0;
  (void)r.ModemWaitTime();
  (void)r.DataDir();
  (void)r.ReportDir();
  (void)r.DevDir();
  (void)r.ProgDir();
  (void)r.ReservedText();
  (void)r.RS485Address();
  (void)r.ComPortNo();
  (void)r.ResponseTimeout();
  (void)r.DownloadDays();
  (void)r.LastSerial();
  for (int ch = 1; ch <= 4; ++ch) {
    for (DownloadKind k : {DownloadKind::Monthly, DownloadKind::Daily, DownloadKind::Hourly}) {
      (void)r.DownloadKindChecked(ch, k);
    }
  }
  (void)r.FillEmptyDirectories("/opt/vorn");
  (void)r.RelocateDirectories("/home/user/Ворн");
  (void)r.Save(path);
  return 0;
}
