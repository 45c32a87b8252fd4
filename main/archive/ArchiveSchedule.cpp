/*
 * Plans one channel's archive download as walks of an ArchiveCursor over days and months, calling
 * the read callback once per record. FirstUsableDate turns the printed start of operation, the
 * device date and the download depth into an ArchiveDates. Hourly, Daily and Monthly take those
 * dates and build cursors through Start. Each sets the first date K, the hour H and the address,
 * then loops until it reaches the running hour, day or month. The callback must advance the
 * cursor's address after each record and may set its stop flag, which ends only the current part,
 * while the host's abort code ends every loop.
 */
#include "main/archive/ArchiveSchedule.h"

#include <cmath>

#include "main/archive/ArchiveAddress.h"
#include "main/archive/StartText.h"

namespace vorn {

namespace {

int MonthOf(TDateTime d) {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return m;
}

int DayOf(TDateTime d) {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return dd;
}

TDateTime FirstOfMonth(TDateTime d) {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  return EncodeDate(y, m, 1);
}

// PrevMonth changes y and m in place; the day is dropped, so any date in a month gives the same
// result.
TDateTime FirstOfPreviousMonth(TDateTime d) {
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  PrevMonth(y, m);
  return EncodeDate(y, m, 1);
}

bool SameMonth(TDateTime a, TDateTime b) {
  int ya, ma, da, yb, mb, db;
  DecodeDate(a, ya, ma, da);
  DecodeDate(b, yb, mb, db);
  return ya == yb && ma == mb;
}

// (year, month) of a strictly before that of b.
bool EarlierMonth(TDateTime a, TDateTime b) {
  int ya, ma, da, yb, mb, db;
  DecodeDate(a, ya, ma, da);
  DecodeDate(b, yb, mb, db);
  return ya < yb || (ya == yb && ma < mb);
}

}  // namespace

ArchiveSchedule::ArchiveSchedule(Host& host, ReadRecord readRecord)
    : host_(host), read_(std::move(readRecord)) {}

ArchiveDates ArchiveSchedule::FirstUsableDate(std::string_view startText, TDateTime deviceDate,
                                              int deviceHour, int contractHour, int depth,
                                              UserDialogs& dialogs) {
  ArchiveDates d;
  // Only the day part of the device date is kept; the device hour travels separately in
  // deviceHour.
  d.deviceDate = DateOf(deviceDate);
  d.deviceHour = deviceHour;
  d.contractHour = contractHour;
  TDateTime T = d.deviceDate;
  auto start = ParseStartText(startText);
  // Without a parsed start, startDate stays empty, so Monthly later refuses, and the window is
  // simply depth days back at the contract hour.
  if (!start) {
    d.S = T - depth;
    d.startHour = contractHour;
    return d;
  }
  d.startDate = start->date;
  d.S = start->date;
  d.startHour = start->hour;
  // A start after the device date is reported and the window reset to 25 days; the depth check
  // below can still shorten it, e.g. T = 15.03.2025 with depth 10 ends at S = T - 10.
  if (d.S > T) {
    dialogs.ShowMessageBox("Ошибка в дате. Время начала работы:" + FormatDate(d.S) +
                           ", а текущее время прибора:" + FormatDate(T) +
                           ". Архив будет скачан за последний месяц.");
    d.S = T - 25;
  }
  // Depth caps only S; startDate keeps the printed start, and that is what Monthly counts from.
  if (T - d.S > depth) d.S = T - depth;
  return d;
}

void ArchiveSchedule::Step(const std::string& text) {
  host_.view.SetText(TransferLabel::StepText, text);
}

// Fills what all loops share. The sector follows monthOfData's month (0 when ArchiveSector gives
// none), and the address is the channel's daily base for Daily and the hourly base for every other
// kind, so Monthly overwrites both afterwards.
ArchiveCursor ArchiveSchedule::Start(ArchivePeriod kind, std::optional<MonthPart> part, int channel,
                                     TableFamily family, const ArchiveDates& dates,
                                     TDateTime monthOfData) const {
  ArchiveCursor c;
  c.kind = kind;
  c.part = part;
  c.family = family;
  c.channel = channel;
  c.D = dates.contractHour;
  c.deviceDate = dates.deviceDate;
  c.deviceHour = dates.deviceHour;
  c.sector = ArchiveSector(channel, MonthOf(monthOfData)).value_or(0);
  auto base = kind == ArchivePeriod::Daily ? DailyBaseAddress(channel) : HourlyBaseAddress(channel);
  c.address = static_cast<uint32_t>(base.value_or(0));
  return c;
}

void ArchiveSchedule::HourlyPart(ArchiveCursor& c, TDateTime first, const ArchiveDates& dates,
                                 int t, const std::string& label) {
  const int D = dates.contractHour;
  const uint32_t base = c.address;
  // K starts on the month's first day and the first hour is D, unless the start of operation falls
  // on or after that day.
  c.K = first;
  int firstHour = D;
  if (c.K <= dates.S) {
    // Start inside this month: hours before the contract hour belong to the
    // accounting day that began the calendar day before.
    auto addr = HourlyStartAddress(c.channel, DayOf(dates.S), dates.startHour, D);
    c.K = dates.S;
    // The start address is taken only when it lies in this month's sector: either the start hour
    // opens an accounting day on that calendar day, or the address is past the base. 03:00 on the
    // 1st with D = 10 fails both, so K stays on the 1st and reading begins at hour D from the
    // base.
    if (addr && (dates.startHour >= D || static_cast<uint32_t>(*addr) > base)) {
      c.address = static_cast<uint32_t>(*addr);
      firstHour = dates.startHour;
      // A start hour below D moves K back to the accounting day that began the calendar day
      // before, e.g. 03:00 on the 10th with D = 10 gives K = the 9th and H = 3.
      c.K = AccountingDayOf(dates.S, dates.startHour, D);
    }
    // Otherwise the start lies in the other month's sector: begin at the base.
  }
  // Only the first accounting day may begin at the start hour; every later one begins at D.
  bool firstDay = true;
  do {
    c.H = firstDay ? firstHour : D;
    firstDay = false;
    // Walks one accounting day from its first hour round to D, wrapping past midnight: D = 10
    // reads 10..23 and then 0..9.
    do {
      if (Aborted()) c.stop = true;
      // The running hour and anything after it are not there yet.
      if (!c.stop && c.AtOrPastCurrentHour()) c.stop = true;
      if (c.stop) break;
      read_(c);
      c.H = (c.H + 1) % 24;
    } while (c.H != D && !c.stop);
    Step(label + ". " + FormatDate(c.K));
    c.K += 1;
  } while (!(MonthOf(c.K) == t && c.H == D) && !c.stop);
}

void ArchiveSchedule::Hourly(int channel, TableFamily family, const ArchiveDates& dates) {
  if (Aborted()) return;
  const TDateTime T = dates.deviceDate;
  const int t = MonthOf(T);
  const std::string n = std::to_string(channel);

  std::string label = "Часовые архивы канала " + n + " за предыдущий месяц";
  Step(label);
  ArchiveCursor prev = Start(ArchivePeriod::Hourly, MonthPart::Previous, channel, family, dates,
                             FirstOfPreviousMonth(T));
  // The previous month is read only when S lies in an earlier month than T; with S inside T's
  // month this part is skipped.
  if (EarlierMonth(dates.S, T)) {
    HourlyPart(prev, FirstOfPreviousMonth(T), dates, t, label);
  }
  if (Aborted()) return;

  label = "Часовые архивы канала " + n + " за текущий месяц";
  Step(label);
  ArchiveCursor cur = Start(ArchivePeriod::Hourly, MonthPart::Current, channel, family, dates, T);
  // On the 1st before the contract hour, the month's first accounting day has not begun and the
  // running hours still belong to the previous part, so the current part is skipped.
  bool beforeContractHourOnFirst = dates.deviceHour < dates.contractHour && DayOf(T) == 1;
  if (!beforeContractHourOnFirst) {
    // A month's 1st plus 31 days always lands in the next month (1 Feb + 31 = 4 Mar, 1 Jan + 31 =
    // 1 Feb), which gives this part's stop month.
    int next = MonthOf(FirstOfMonth(T) + 31);
    HourlyPart(cur, FirstOfMonth(T), dates, next, label);
  }
}

void ArchiveSchedule::Daily(int channel, TableFamily family, const ArchiveDates& dates) {
  if (Aborted()) return;
  const TDateTime T = dates.deviceDate;
  const int t = MonthOf(T);
  const std::string n = std::to_string(channel);

  std::string label = "Суточные архивы канала " + n + " за предыдущий месяц";
  Step(label);
  ArchiveCursor prev = Start(ArchivePeriod::Daily, MonthPart::Previous, channel, family, dates,
                             FirstOfPreviousMonth(T));
  prev.K = FirstOfPreviousMonth(T);
  // When S falls on or after the part's first day, the address skips one record per earlier day: a
  // start on the 20th moves 19 records on.
  if (prev.K <= dates.S) {
    prev.address += (DayOf(dates.S) - 1) * kArchiveRecordSize;
    prev.K = dates.S;
  }
  if (EarlierMonth(dates.S, T)) {
    do {
      if (Aborted()) prev.stop = true;
      // Only finished accounting days (matters on the 1st before the contract hour).
      if (!prev.stop && !prev.DayFinished(prev.K)) prev.stop = true;
      if (prev.stop) break;
      read_(prev);
      Step(label + ". " + FormatDate(prev.K));
      prev.K += 1;
    } while (MonthOf(prev.K) != t && !prev.stop);
  }
  if (Aborted()) return;

  label = "Суточные архивы канала " + n + " за текущий месяц";
  Step(label);
  ArchiveCursor cur = Start(ArchivePeriod::Daily, MonthPart::Current, channel, family, dates, T);
  cur.K = FirstOfMonth(T);
  if (cur.K <= dates.S) {
    cur.address += (DayOf(dates.S) - 1) * kArchiveRecordSize;
    cur.K = dates.S;
  }
  // The current part has no month bound; it ends at the first accounting day not yet finished.
  while (cur.DayFinished(cur.K) && !cur.stop) {
    if (Aborted()) break;
    read_(cur);
    Step(label + ". " + FormatDate(cur.K));
    cur.K += 1;
  }
}

void ArchiveSchedule::Monthly(int channel, TableFamily family, const ArchiveDates& dates) {
  if (Aborted()) return;
  Step("Месячные архивы канала " + std::to_string(channel));
  // Monthly counts from the printed start of operation, not from the depth-limited S, so without a
  // parsed start there is nothing to count from.
  if (!dates.startDate) {
    host_.view.AddLine(TransferList::EventLog, "Ошибка в дате прибора");
    return;
  }
  const TDateTime T = dates.deviceDate;
  const TDateTime S = *dates.startDate;
  ArchiveCursor c = Start(ArchivePeriod::Monthly, std::nullopt, channel, family, dates, T);
  c.sector = kMonthlyArchiveSector;
  c.startMonth = MonthOf(S);
  // Month records are located by the start month and a 1-based counter; the first record is the
  // start month itself, with K on its last day.
  c.monthCounter = 1;
  c.K = LastDayOfMonth(S);
  c.address = static_cast<uint32_t>(MonthlyLocation(channel, c.startMonth, 1)->address);
  // Only finished accounting months: the device writes a month's record at
  // the contract hour of the 1st of the next month, so before that hour on
  // the 1st the previous month is still running.
  const TDateTime running = c.CurrentAccountingDay();
  // Nothing is read while the running accounting day is not past the start month's last day or is
  // still in the start month, e.g. start 10.05.2025 with T = 15.02.2025.
  if (!(running > c.K) || SameMonth(running, S)) return;
  do {
    if (Aborted()) break;
    read_(c);
    c.monthCounter += 1;
    // LastDayOfMonth(K + 1) steps from one month's last day to the next month's last day, e.g.
    // 30.11 to 31.12.
    c.K = LastDayOfMonth(c.K + 1);
  } while (!SameMonth(c.K, running) && !c.stop && !Aborted());
}

}  // namespace vorn
