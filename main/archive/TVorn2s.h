#pragma once
// The archive download: reads a device's clock, settings image and
// parameter changes into a device snapshot, then the chosen archives of
// every channel into the program directory's tables. It keeps what the run
// did (rows written, what could not be saved) and the transfer window's
// progress; the device itself is the snapshot's.
//
//   TVorn2s acq(host, link, fields, current, device);
//   acq.SetOptions(options);
//   link.BeginTransfer(); link.OpenLink();
//   acq.DowArch();            // settings into `device`, then every channel's archives
//   registry.RegisterDevice(device, fields, ...);
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "common/Host.h"
#include "main/archive/ArchiveCoverage.h"
#include "main/archive/ArchiveCursor.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceFiles.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/archive/DownloadOptions.h"
#include "main/archive/ParamArchiveReader.h"
#include "main/link/CurrentValuesRecord.h"
#include "main/link/DeviceService.h"
#include "main/link/LinkFields.h"

namespace vorn {

class ArchiveTableWriter;

class TVorn2s {
 public:
  // `device` receives every settings read and is what the archives are read by.
  TVorn2s(Host& host, DeviceService& link, LinkFields& fields, CurrentDevice& current,
          DeviceSnapshot& device);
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
  // Clock, settings image, tables, parameter changes, ".usd": a new device
  // snapshot. True when the settings read completed with a serial.
  bool Settings();
  // The 16 flash reads of the settings image; device kind, identity, serial.
  bool ReadSettings();
  // Device clock into the snapshot's clock date and hour.
  bool ReadDeviceClock();
  // One channel's archives of the selected kinds.
  void ReadAllData(TableFamily family, int channel);
  // Reads, decodes and stores the record at the cursor; moves it on.
  void ReadWriteArh(ArchiveCursor& c);
  // The five-minute question; false when the user declined to go on.
  bool FiveMinuteCheck();
  // Starts the poll duration (the transfer window's start time).
  void StartPoll();

  // --- what the run did ---
  // Rows written per table name ("V1234" + channel + kind) in this run.
  const std::map<std::string, int>& RowsWritten() const { return rowsWritten_; }
  // Earliest record date K inserted or replaced per (channel, kind) in this
  // run: what a mirror of the run has to send.
  const std::map<std::pair<int, ArchivePeriod>, TDateTime>& FirstKeyWritten() const {
    return firstKeyWritten_;
  }
  // What this run could not save, one text per failed write naming the file
  // and the reason; empty when every write reached the disk.
  const std::vector<std::string>& NotSaved() const { return notSaved_; }
  void AddNotSaved(const std::string& text) { notSaved_.push_back(text); }

 private:
  void LinkFailed();
  // The image read whole into the snapshot: kind, identity, serial (from the
  // handshake on a gas device over the cable). False without a valid serial.
  bool TakeImage(const SettingsImage& image);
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
  // One archive read of the download: a table family of a channel.
  struct ChannelRead {
    TableFamily family;
    int channel;
  };
  // The reads of the settings just read, in order ("Heat" first on a heat
  // device, then each channel whose medium keeps archives).
  std::vector<ChannelRead> PlannedReads() const;
  // The channel's total at standard conditions is asked for after its archives.
  bool ReadsTotalVolume(int channel) const;
  // The percentage counters for `reads`; shows the first step.
  void PlanProgress(const std::vector<ChannelRead>& reads);
  void ShowPercent(int remaining);

  Host& host_;
  LinkFields& fields_;
  CurrentDevice& current_;
  DeviceSnapshot& device_;
  DeviceService& link_;
  DownloadOptions options_;
  std::map<std::string, int> rowsWritten_;
  std::map<std::pair<int, ArchivePeriod>, TDateTime> firstKeyWritten_;
  std::vector<std::string> notSaved_;
  // Totals: whether the device's ".vc" was there at the settings read, and
  // the channels (bit n-1) this run reads whose total is not asked for yet.
  bool totalsStored_ = false;
  unsigned totalsPending_ = 0;
  int64_t pollStartMs_ = 0;
  int64_t periodStartMs_ = 0;      // of the five-minute question
  int total_ = 0, remaining_ = 0;  // percentage counters; total_ 0: none planned
  // Shares of the bar by the time each step takes.
  static constexpr int kHourlyShare = 60;
  static constexpr int kDailyShare = 8;
  static constexpr int kMonthlyShare = 2;
  static constexpr int kVolumeShare = 2;

  // Block buffer of the record reads: nine slots of 26 bytes, eight used.
  std::array<uint8_t, 257> block_{};
  uint32_t blockAddress_ = 0;
  int blockSector_ = -1;
  int blockLeft_ = 0;
  // The walk the buffer belongs to.
  struct BlockLoop {
    ArchivePeriod kind;
    std::optional<MonthPart> part;
    int channel;
    bool operator==(const BlockLoop&) const = default;
  };
  std::optional<BlockLoop> blockLoop_;
  ArchiveTableWriter* writer_ = nullptr;
  bool mprgV6_ = false;
  std::array<StoredArchive, 3> stored_{};  // by ArchivePeriod, of the channel being read
};

}  // namespace vorn
