#pragma once
// The acquisition object: reads a device's clock, settings image, parameter
// changes and archives into the program directory's tables. One lives for
// the whole program run; the windows and the console tool drive it.
//
//   TVorn2s acq(host, link, fields, current);
//   acq.SetOptions(options);
//   link.BeginTransfer(); link.OpenLink();
//   acq.DowArch();            // settings, then every channel's archives
//   registry.RegisterDevice(acq, ...);
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/Host.h"
#include "main/archive/ArchiveCoverage.h"
#include "main/archive/ArchiveCursor.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DownloadOptions.h"
#include "main/archive/ParamArchiveReader.h"
#include "main/device/DeviceKind.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjC3H8.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "main/device/TDevObjSteam.h"
#include "main/link/CurrentValuesRecord.h"
#include "main/link/DeviceService.h"
#include "main/link/LinkFields.h"

namespace vorn {

class ArchiveTableWriter;

// Raw images, one per settings object.
enum class ImageKind { Gas = 0, Heat, Fluid, Steam, C3H8 };

class TVorn2s {
 public:
  TVorn2s(Host& host, DeviceService& link, LinkFields& fields, CurrentDevice& current);
  ~TVorn2s();

  void SetOptions(const DownloadOptions& options) { options_ = options; }
  const DownloadOptions& Options() const { return options_; }

  // Direct-link extras the generic service does not carry. Unset hooks mean
  // "not available" (a network monitor link).
  std::function<std::string()> HandshakeSerial;  // digits of the last "SYS" answer
  std::function<bool(int limitMs, CurrentValuesRecord&, const CurrentValuesWait&)>
      RequestCurrentValues;
  // Writes the settings description; the default only takes the start text
  // and LatestDate, which the download needs.
  std::function<void(TVorn2s&)> WriteSettingsReport;
  // After every clock read that decoded: the device's date and time of day.
  std::function<void(TDateTime deviceTime)> ClockRead;

  // --- operations ---
  // Settings and every channel's archives.
  void DowArch();
  // Clock, settings image, tables, parameter changes, ".usd". True when the
  // settings read completed with a serial.
  bool Settings();
  // The 16 flash reads of the settings image; device kind, identity, serial.
  bool ReadSettings();
  // Device clock into DevObj's DeviceDate and DeviceHour.
  bool ReadDeviceClock();
  // One channel's archives of the selected kinds; returns 0.
  uint8_t ReadAllData(const std::string& family, int channel);
  // Reads, decodes and stores the record at the cursor; moves it on.
  void ReadWriteArh(ArchiveCursor& c);
  // The five-minute question; false when the user declined to go on.
  bool FiveMinuteCheck();
  // Starts the poll duration (the transfer window's start time).
  void StartPoll();

  // --- state ---
  Host& host;
  LinkFields& fields;
  CurrentDevice& current;

  vorn::DeviceKind DeviceKind = vorn::DeviceKind::Gas;
  std::string DeviceName, SetupBy, Owner, Object, ProgramOwner;
  std::string StartText;  // start of operation as the settings report prints it
  std::array<SettingsImage, 5> RawImages{};
  std::unique_ptr<TDevObj> DevObj;
  std::unique_ptr<TDevObjHeat> DevObjHeat;
  std::unique_ptr<TDevObjFluid> DevObjFluid;
  std::unique_ptr<TDevObjSteam> DevObjSteam;
  std::unique_ptr<TDevObjC3H8> DevObjC3H8;
  VolumeRecord Volume;

  // Canonical serial of the last completed settings read; empty otherwise.
  std::string Serial;
  // Parameter changes of the last read (list lines for the window).
  std::vector<ParamRow> ParamRows;
  // Rows written per table name ("V1234" + channel + kind) in this run.
  std::map<std::string, int> RowsWritten;
  // Earliest record date K inserted or replaced per (channel, kind) in this
  // run: what a mirror of the run has to send.
  std::map<std::pair<int, char>, TDateTime> FirstKeyWritten;
  // What this run could not save, one text per failed write naming the file
  // and the reason; empty when every write reached the disk.
  std::vector<std::string> NotSaved;

  // Raw image of the device kind.
  SettingsImage& KindImage();
  // The settings object of the device kind, as its common base.
  DevImage& KindObject();
  static ImageKind ImageOfKind(vorn::DeviceKind kind);

 private:
  void CreateObjects();
  void LinkFailed();
  void ShowDuration();
  bool ReadBlock(ArchiveCursor& c);
  bool BlockHolds(const ArchiveCursor& c) const;
  // Missing-only downloads: the record is stored and older than the overlap day.
  bool AlreadyStored(const ArchiveCursor& c) const;
  bool Skippable(const ArchiveCursor& c, int64_t slot) const;
  // Records from the cursor on that a missing-only read must fetch (1..8).
  int NeededRun(const ArchiveCursor& c) const;
  void LoadStored(int channel, int contractHour);
  void ReceiveError(const ArchiveCursor& c);
  void ReadTotalVolume(int channel);
  void WriteVolumeFile();
  void ShowPercent(int remaining);

  DeviceService& link_;
  DownloadOptions options_;
  int64_t pollStartMs_ = 0;
  int64_t periodStartMs_ = 0;      // of the five-minute question
  int total_ = 0, remaining_ = 0;  // percentage counters
  static constexpr int kMonthlyShare = 2;

  // Block buffer of the record reads: nine slots of 26 bytes, eight used.
  std::array<uint8_t, 257> block_{};
  uint32_t blockAddress_ = 0;
  int blockSector_ = -1;
  int blockLeft_ = 0;
  std::string blockLoop_;  // loop the buffer belongs to
  ArchiveTableWriter* writer_ = nullptr;
  bool mprgV6_ = false;
  std::array<StoredArchive, 3> stored_{};  // 'h', 'd', 'm' of the channel being read
};

}  // namespace vorn
