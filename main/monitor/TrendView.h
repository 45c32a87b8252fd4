#pragma once
// The trend viewer without its window: the range rules of the pickers, and
// per channel the state, table and chart of the records read back from the
// trend files.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "common/StampedRecordFile.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/monitor/ChartModel.h"
#include "main/monitor/MonitorChannelState.h"
#include "main/monitor/TrendFiles.h"

namespace vorn {

struct TrendRange {
  TDateTime FromDate = 0, FromTime = 0, ToDate = 0, ToTime = 0;  // the four pickers
  TDateTime From() const { return FromDate + FromTime; }
  TDateTime To() const { return ToDate + ToTime; }
};

// The pickers when the viewer is shown: the last day up to now.
TrendRange InitialTrendRange(TDateTime now);
// "Применить": a "ДО" outside this year or an "ОТ" before last year resets
// to the last day (times 00:00); an "ОТ" after "ДО" becomes one hour before.
TrendRange NormalizeTrendRange(TrendRange r, TDateTime now);

struct TrendSource {
  std::function<char(int channel)> MediumOf;
  std::string FlowUnit, StdFlowUnit;
  // Media and units of `device`, which must outlive the source.
  static TrendSource Of(const DeviceSnapshot& device);
};

class TrendView {
 public:
  struct Table {
    std::vector<std::string> Header;  // empty until the first record
    std::vector<std::vector<std::string>> Rows;
  };

  void Clear();
  // Decodes one stamped record into its channel; returns the channel (1..4)
  // or 0 when its medium has no values.
  int Show(const StampedRecord& r, const TrendSource& source);
  // Empties tables and charts, then reads the range from the device's trend
  // files and shows every record.
  TrendFileError Load(const std::string& dataDir, const std::string& serial, TDateTime from,
                      TDateTime to, const TrendSource& source);

  MonitorChannelState& Channel(int n) { return channels_[static_cast<size_t>(n - 1)]; }
  ChartModel& Chart(int n) { return charts_[static_cast<size_t>(n - 1)]; }
  Table& TableOf(int n) { return tables_[static_cast<size_t>(n - 1)]; }
  // Header and one row of a decoded channel state.
  static std::vector<std::string> HeaderOf(const MonitorChannelState& st);
  static std::vector<std::string> RowOf(const MonitorChannelState& st);
  // Remember per channel only the chart, not the table (console output).
  bool KeepTables = true;

 private:
  std::array<MonitorChannelState, 4> channels_{};
  std::array<ChartModel, 4> charts_{};
  std::array<Table, 4> tables_{};
};

}  // namespace vorn
