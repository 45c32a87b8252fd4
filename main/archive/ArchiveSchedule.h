#pragma once
// The day and month loops of one channel's archive download: which records
// are read, in which order, from which sector and address, under which date
// and hour. Reading a record is the caller's (ReadWriteArh); it must move the
// cursor on with ArchiveCursor::AdvanceAfterRecord and may set its stop flag.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/DateTime.h"
#include "common/Host.h"
#include "main/archive/ArchiveCursor.h"

namespace vorn {

struct ArchiveDates {
  TDateTime deviceDate = 0;  // T, day only
  int deviceHour = 0;
  int contractHour = 0;  // D
  TDateTime S = 0;       // first usable date (depth applied)
  int startHour = 0;
  // Start of operation as printed; none when the text did not parse.
  std::optional<TDateTime> startDate;
};

class ArchiveSchedule {
 public:
  using ReadRecord = std::function<void(ArchiveCursor&)>;

  ArchiveSchedule(Host& host, ReadRecord readRecord);

  // The contract hour that places the records: the image's, 0 when over 23
  // (a garbled image must not move the archive addresses).
  static int UsableContractHour(int imageHour) { return imageHour > 23 ? 0 : imageHour; }
  // Days back a download reaches: the settings record's, 59 when out of 1..60.
  static int DownloadDepth(int days) { return days < 1 || days > 60 ? 59 : days; }

  // First usable date S and its hour from the start text, the device date
  // and the download depth. A start later than the device clock is reported
  // and replaced by a 25-day window. A text that does not parse gives
  // S = T - depth at the contract hour.
  static ArchiveDates FirstUsableDate(std::string_view startText, TDateTime deviceDate,
                                      int deviceHour, int contractHour, int depth,
                                      UserDialogs& dialogs);

  void Hourly(int channel, TableFamily family, const ArchiveDates& dates);
  void Daily(int channel, TableFamily family, const ArchiveDates& dates);
  void Monthly(int channel, TableFamily family, const ArchiveDates& dates);

 private:
  ArchiveCursor Start(ArchivePeriod kind, std::optional<MonthPart> part, int channel,
                      TableFamily family, const ArchiveDates& dates, TDateTime monthOfData) const;
  bool Aborted() const { return host_.AbortCode != AbortCode::None; }
  void Step(const std::string& text);
  // One hourly month part; `first` is the first day of that month.
  void HourlyPart(ArchiveCursor& c, TDateTime first, const ArchiveDates& dates, int t,
                  const std::string& label);

  Host& host_;
  ReadRecord read_;
};

}  // namespace vorn
