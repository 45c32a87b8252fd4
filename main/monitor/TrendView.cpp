/*
 * Implements the trend viewer's range rules and the per-channel decoding of stamped records into
 * channel state, table rows and chart points. Load clears tables and charts, then streams each
 * record from ReadTrendRange into Show. Show fills the record's channel state and appends to that
 * channel's table and chart. Channel states survive Load and are reset only by Clear.
 */
#include "main/monitor/TrendView.h"

#include <cmath>

namespace vorn {

TrendSource TrendSource::Of(const DeviceSnapshot& device) {
  TrendSource s;
  // The lambda holds a reference to device, and the medium code is narrowed to char.
  s.MediumOf = [&device](int channel) { return static_cast<char>(device.MediumOf(channel)); };
  s.FlowUnit = device.Settings().FlowUnitText();
  s.StdFlowUnit = device.Settings().StdFlowUnitText();
  return s;
}

namespace {

// TDateTime counts days, so one hour is 1/24.
constexpr double kHour = 1.0 / 24;

int YearOf(TDateTime t) {
  int y = 0, m = 0, d = 0;
  DecodeDate(t, y, m, d);
  return y;
}

// The fractional part of the day; e.g. 14:00 gives 14/24.
double TimeOfDay(TDateTime t) { return t - std::floor(t); }

}  // namespace

TrendRange InitialTrendRange(TDateTime now) {
  TrendRange r;
  r.ToDate = std::floor(now);
  // Midnight of the day before now; with ToTime set to now's time of day, To() equals now.
  r.FromDate = std::floor(now - 1);
  r.FromTime = 0;
  r.ToTime = TimeOfDay(now);
  return r;
}

TrendRange NormalizeTrendRange(TrendRange r, TDateTime now) {
  const int year = YearOf(now);
  // ToDate must be in now's year and FromDate no earlier than last year. After the reset both
  // times are 00:00, so From is one day before To and the order check below does not fire.
  if (YearOf(r.ToDate) != year || YearOf(r.FromDate) < year - 1) {
    r.ToDate = std::floor(now);
    r.FromDate = std::floor(now - 1);
    r.FromTime = 0;
    r.ToTime = 0;
  }
  // Equal bounds are left alone; e.g. From 9:00 after To 8:00 on one day becomes 7:00.
  if (r.From() > r.To()) {
    r.FromDate = r.ToDate;
    r.FromTime = r.ToTime - kHour;
    if (r.FromTime < 0) {  // the hour before midnight lies on the day before
      r.FromTime += 1;
      r.FromDate -= 1;
    }
  }
  return r;
}

void TrendView::Clear() {
  // Unlike Load, this also resets the channel states.
  for (auto& c : channels_) c.Reset();
  for (auto& c : charts_) c.Clear();
  for (auto& t : tables_) t = {};
}

std::vector<std::string> TrendView::HeaderOf(const MonitorChannelState& st) {
  std::vector<std::string> h{"Дата"};
  // One column per decoded parameter between Дата and НС, in the same order RowOf fills them.
  for (int i = 0; i < st.ParamCount; ++i) {
    const MonitorParam& p = st.Params[static_cast<size_t>(i)];
    h.push_back(p.Name + "(" + p.Unit + ")");
  }
  h.push_back("НС");
  return h;
}

std::vector<std::string> TrendView::RowOf(const MonitorChannelState& st) {
  std::vector<std::string> row{FormatDateTime(st.Time)};
  for (int i = 0; i < st.ParamCount; ++i) {
    row.push_back(MonitorChannelState::ValueText(st.Params[static_cast<size_t>(i)]));
  }
  row.push_back(TrendStatusText(st.StateLetter, st.StateFlags));
  return row;
}

int TrendView::Show(const StampedRecord& r, const TrendSource& source) {
  CurrentValuesRecord rec;
  rec.Bytes = r.Record;
  const int n = rec.ChannelIndex() + 1;
  // The blank medium is used when there is no MediumOf callback and for any medium KnownMedium
  // rejects.
  char medium = source.MediumOf ? source.MediumOf(n) : ' ';
  if (!MonitorChannelState::KnownMedium(medium)) medium = ' ';
  MonitorChannelState& st = Channel(n);
  // When Fill fails, the record adds nothing to the table or the chart.
  if (!st.Fill(rec, medium, source.FlowUnit, source.StdFlowUnit, r.Stamp)) return 0;
  if (KeepTables) {
    Table& t = TableOf(n);
    // The header is taken from the channel's first decoded record.
    if (t.Header.empty()) t.Header = HeaderOf(st);
    t.Rows.push_back(RowOf(st));
  }
  ChartModel& chart = Chart(n);
  // The chart is built from the state and gets this record's point, labelled with time over date.
  // It is then cut to the channel's time window.
  chart.Build(st);
  chart.AddPoints(st, n, r.Stamp, FormatTime(r.Stamp) + "\n" + FormatDate(r.Stamp));
  chart.ApplyTimeWindow(st.Window, st);
  return n;
}

TrendFileError TrendView::Load(const std::string& dataDir, const std::string& serial,
                               TDateTime from, TDateTime to, const TrendSource& source) {
  // The channel states (windows, shown flags) stay; tables and charts are new.
  for (auto& c : charts_) c.Clear();
  for (auto& t : tables_) t = {};
  // On a read failure the status is returned, and the records read so far are already shown.
  // Show's channel result is not used.
  return ReadTrendRange(dataDir, serial, from, to,
                        [&](const StampedRecord& r) { Show(r, source); });
}

}  // namespace vorn
