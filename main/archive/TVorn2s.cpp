/*
 * Runs one download from the device. Settings reads the device clock, reads the 16 blocks of the
 * settings image, takes the serial, prepares the tables, optionally reads the parameter archive
 * and loads the stored totals. DowArch then plans the channel reads and calls ReadAllData for each
 * one. ReadAllData runs the hourly, daily and monthly schedules, which call ReadWriteArh per
 * record. ReadWriteArh reads flash blocks into a shared buffer and hands the decoded records to
 * the table writer. Every step checks the shared host_.AbortCode, and progress is shared through
 * total_ and remaining_.
 */
#include "main/archive/TVorn2s.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/Bytes.h"
#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "main/archive/ArchiveAddress.h"
#include "main/archive/ArchiveDecoder.h"
#include "main/archive/ArchiveSchedule.h"
#include "main/archive/ArchiveTableWriter.h"
#include "main/archive/ArchiveTemplates.h"
#include "main/archive/TableFamily.h"
#include "main/device/DeviceIdentity.h"
#include "main/device/DeviceKind.h"
#include "main/device/ImageLayout.h"
#include "main/link/DirectLink.h"

namespace vorn {

namespace {

// The five-minute budget is measured from periodStartMs_ and starts again whenever the user
// chooses to continue.
constexpr int64_t kFiveMinutesMs = 5 * 60 * 1000;
const char* kSettingsFailure = "Ошибка 23:Исключение в процедуре Tvorn2s.Settings(Report: TMemo)";

// A box that closes by itself after `seconds`.
void TimedMessage(Host& host, int seconds, const std::string& text) {
  host.dialogs.ShowMessageBox(text, seconds);
}

}  // namespace

TVorn2s::TVorn2s(Host& h, DeviceService& link, LinkFields& f, CurrentDevice& cur,
                 DeviceSnapshot& device)
    : host_(h), fields_(f), current_(cur), device_(device), link_(link) {}

TVorn2s::~TVorn2s() = default;

// For link kinds other than RS232L the abort code is left to the caller, which then returns false
// or reports on its own. An abort code that is already set is never overwritten.
void TVorn2s::LinkFailed() {
  // A read through the RS-232 monitor that gave up stops the transfer, as
  // the network monitor's does.
  if (host_.AbortCode == AbortCode::None && fields_.LinkKind == LinkKind::RS232L)
    host_.AbortCode = AbortCode::LinkFailed;
}

// ShowDuration measures from the start of the poll, and FiveMinuteCheck measures from the start of
// the current period.
void TVorn2s::StartPoll() {
  pollStartMs_ = host_.clock.MonotonicMs();
  periodStartMs_ = pollStartMs_;
}

void TVorn2s::ShowDuration() {
  // For example, 3725 seconds is shown as "1:02:05".
  int64_t s = (host_.clock.MonotonicMs() - pollStartMs_) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  host_.view.SetText(TransferLabel::Duration, std::string("Длительность опроса: ") + text);
}

bool TVorn2s::FiveMinuteCheck() {
  // No question is asked within the budget. Past it, any answer other than Yes sets NoAnswer and
  // returns false.
  if (host_.clock.MonotonicMs() - periodStartMs_ <= kFiveMinutesMs) return true;
  const Answer answer = host_.dialogs.AskYesNo(
      "Ошибка 23:Превышено время опроса прибора 5 минуты. Уменьшите глубину скачивания ахрива и "
      "повторите попытку. При продолжении опроса в приборе возникает нештатная ситуация. "
      "Продолжить опрос?",
      "Ошибка", 20);
  if (answer != Answer::Yes) {
    host_.AbortCode = AbortCode::NoAnswer;
    return false;
  }
  periodStartMs_ = host_.clock.MonotonicMs();
  return true;
}

// The RTC registers are read in BCD: second at 0, minute at 2, hour at 4, day at 7, month at 8 and
// year at 9. A failed read returns false without a message if an abort code is already set, and
// shows a box only on RS232.
bool TVorn2s::ReadDeviceClock() {
  link_.OpenLink();
  host_.pump.ProcessMessages();
  uint8_t regs[256] = {};
  bool ok = link_.ReadRTC(regs, 0, 240);
  if (!ok) LinkFailed();
  if (host_.AbortCode != AbortCode::None) return false;
  if (!ok) {
    if (fields_.LinkKind == LinkKind::RS232) {
      host_.dialogs.ShowMessageBox("Не удалось получить системное время прибора");
    }
    return false;
  }
  std::optional<TDateTime> date;
  // The date is taken only if all four of hour, day, month and year are valid BCD, the hour is 23
  // or below, and the date can be encoded. Otherwise ModemFailed stops the run.
  bool bcd =
      IsValidBcd(regs[4]) && IsValidBcd(regs[7]) && IsValidBcd(regs[8]) && IsValidBcd(regs[9]);
  int hour = FromBcd(regs[4]);
  if (bcd && hour <= 23)
    date = TryEncodeDate(2000 + FromBcd(regs[9]), FromBcd(regs[8]), FromBcd(regs[7]));
  if (!date) {
    TimedMessage(host_, 5, "Ошибка в дате прибора");
    host_.AbortCode = AbortCode::ModemFailed;
    return false;
  }
  device_.ClockDate = *date;
  device_.ClockHour = hour;
  if (ClockRead) {
    const int minute = IsValidBcd(regs[2]) ? FromBcd(regs[2]) : 0;
    const int second = IsValidBcd(regs[0]) ? FromBcd(regs[0]) : 0;
    // An invalid minute or second becomes 0. A time that still cannot be encoded falls back to the
    // full hour.
    ClockRead(*date + TryEncodeTime(hour, minute, second).value_or(EncodeTime(hour, 0, 0)));
  }
  return true;
}

bool TVorn2s::ReadSettings() {
  SettingsImage image{};
  // RS485 enters service mode only when not yet Connected and then marks Connected; RS232L always
  // enters it. After the loop both leave it again, and RS485 also clears Connected.
  if (fields_.LinkKind == LinkKind::RS485 && !fields_.Connected) {
    link_.EnterServiceMode(DeviceService::kBudgetFlash);
    fields_.Connected = true;
  } else if (fields_.LinkKind == LinkKind::RS232L) {
    link_.EnterServiceMode(DeviceService::kBudgetFlash);
  }
  bool complete = true;
  // The 4096-byte image is read in 16 blocks of 256 bytes from image::kFlashAddress. The budget is
  // checked before every block, and the first block that fails ends the loop.
  for (int k = 1; k <= 16; ++k) {
    host_.view.SetText(TransferLabel::StateLabel, "Read Set " + std::to_string(k) + " из 16)");
    ShowDuration();
    if (!FiveMinuteCheck()) {
      complete = false;
      break;
    }
    uint8_t buffer[256] = {};
    if (!link_.ReadFLASH(buffer, 0, image::kFlashAddress + 256 * (k - 1), 256)) {
      LinkFailed();
      complete = false;
      break;
    }
    std::memcpy(image.data() + 256 * (k - 1), buffer, 256);
    host_.pump.ProcessMessages();
  }
  if (fields_.LinkKind == LinkKind::RS485) {
    link_.FinishServiceMode();
    fields_.Connected = false;
  } else if (fields_.LinkKind == LinkKind::RS232L) {
    link_.FinishServiceMode();
  }
  // An image that was not read whole names nothing and creates nothing.
  if (!complete || host_.AbortCode != AbortCode::None) return false;
  return TakeImage(image);
}

// For a gas device connected over RS232, a valid serial from the handshake is written into the
// image before Identity and the serial are derived from it, so both follow the handshake.
bool TVorn2s::TakeImage(const SettingsImage& image) {
  device_.SetImage(image);
  auto raw = std::span<uint8_t>(device_.Settings().ImageBytes());
  if (device_.Kind() == DeviceKind::Gas && fields_.Connected &&
      fields_.LinkKind == LinkKind::RS232 && HandshakeSerial) {
    std::string hs = HandshakeSerial();
    if (DeviceIdentity::IsValidSerial(hs)) DeviceIdentity::StoreSerial(raw, hs);
  }
  device_.Identity = DeviceIdentity::FromImage(raw, device_.Kind());
  std::string digits = DeviceIdentity::NormalizeSerial(raw);

  // One name per device: the image's serial without leading zeros, whatever
  // the device kind and the link.
  if (!DeviceIdentity::IsValidSerial(digits)) {
    device_.Serial.clear();
    host_.view.AddLine(TransferList::EventLog, "Серийный номер прибора не прочитан");
    return false;
  }
  device_.Serial = DeviceIdentity::CanonicalSerial(digits);
  current_.serial = device_.Serial;
  return true;
}

bool TVorn2s::Settings() {
  // Everything is set again only when this read gets that far; never a
  // previous device's.
  device_ = DeviceSnapshot{};
  notSaved_.clear();
  if (host_.AbortCode != AbortCode::None || !ReadDeviceClock()) return false;
  if (!ReadSettings()) {
    if (host_.AbortCode == AbortCode::None) TimedMessage(host_, 10, kSettingsFailure);
    return false;
  }
  const std::string& serial = device_.Serial;
  std::array<char, 4> media{};
  // The medium letters of the four channels decide which tables PrepareDeviceTables sets up.
  for (int n = 1; n <= 4; ++n) media[n - 1] = static_cast<char>(device_.MediumOf(n));
  TemplateStatus prepared =
      PrepareDeviceTables(options_.dataDir, options_.progDir, serial, device_.Kind(), media);
  // Repaired notes are only shown. A failed preparation is recorded, stops the run with Stopped
  // and leaves Settings returning false.
  for (const std::string& note : prepared.repaired) {
    host_.view.AddLine(TransferList::EventLog, note);
    TimedMessage(host_, 10, note);
  }
  if (!prepared.ok()) {
    notSaved_.push_back(prepared.text);
    host_.view.AddLine(TransferList::EventLog, prepared.text);
    TimedMessage(host_, 10, kSettingsFailure + std::string(" ") + prepared.text);
    host_.AbortCode = AbortCode::Stopped;
    return false;
  }
  const auto tableDir = DeviceTableDir(options_.dataDir, serial);
  if (options_.readParamArchive) {
    host_.view.SetText(TransferLabel::StepText, "Считывание архива параметров");
    // The clock is read again just before the parameter archive. The reader writes the parameter
    // table and fills device_.ParamRows.
    if (host_.AbortCode == AbortCode::None && ReadDeviceClock()) {
      ParamArchiveReader reader(host_, link_, fields_);
      reader.Read(ParamTablePath(tableDir, serial), device_.Image(), device_.ParamRows);
      if (!reader.WriteFailure().empty()) notSaved_.push_back(reader.WriteFailure());
    }
  }
  if (host_.AbortCode == AbortCode::None) {
    // StartText is cut to 20 UTF-8 characters. ReadAllData later passes it to FirstUsableDate.
    device_.StartText =
        Utf8Prefix(DeviceIdentity::StartText(device_.Settings(), device_.Kind()), 20);
    current_.LatestDate = device_.ClockDate;
    if (WriteSettingsReport) WriteSettingsReport(*this);
    // A failed .usd write is recorded and shown but does not stop the run.
    DeviceFileStatus usd = WriteUsd(UsdPath(options_.devDir, serial), device_.Image());
    if (!usd.ok()) {
      notSaved_.push_back(usd.text);
      host_.dialogs.ShowMessageBox(usd.text);
    }
  }
  // Channels this run does not read keep their stored totals.
  VolumeRecord stored;
  // totalsStored_ tells WriteVolumeFile whether channels this run does not read already have
  // totals. totalsPending_ is cleared here and then filled by DowArch.
  totalsStored_ = ReadVc(VcPath(options_.devDir, serial), stored).ok();
  if (totalsStored_) device_.SetVcTotals(stored);
  totalsPending_ = 0;
  return true;
}

void TVorn2s::DowArch() {
  notSaved_.clear();
  host_.view.SetText(TransferLabel::StepText, "Считывание настроек с прибора");
  // Without a connection, other than on RS485, the run ends here. Ошибка39 is shown with a modem
  // that is connected and Ошибка31 without a modem; a modem that is not connected shows nothing.
  if (!fields_.Connected && fields_.LinkKind != LinkKind::RS485) {
    if (options_.modem && fields_.ModemConnected) {
      host_.dialogs.ShowMessageBox(
          "Ошибка39: Отсутствует связь с прибором. Пожалуйста проверте подключение");
    } else if (!options_.modem) {
      host_.dialogs.ShowMessageBox(
          "Ошибка31: Отсутствует связь с прибором. Пожалуйста проверте подключение");
    }
    return;
  }
  rowsWritten_.clear();
  firstKeyWritten_.clear();
  bool ok = Settings();
  if (host_.AbortCode != AbortCode::None) TimedMessage(host_, 5, "Передача данных оборвана");
  if (ok) {
    const std::vector<ChannelRead> reads = PlannedReads();
    PlanProgress(reads);
    // All bits are set before any channel is read; for example, channels 1 and 3 give 0b101. This
    // way a first .vc file waits until the last planned channel has cleared its bit.
    for (const ChannelRead& r : reads) totalsPending_ |= 1u << (r.channel - 1);
    for (const ChannelRead& r : reads) ReadAllData(r.family, r.channel);
  }
  // Resetting total_ to 0 makes a later ReadAllData call on its own plan its own progress.
  total_ = 0;
  if (fields_.LinkKind == LinkKind::RS485) {
    link_.FinishServiceMode();
    fields_.Connected = false;
  }
}

std::vector<TVorn2s::ChannelRead> TVorn2s::PlannedReads() const {
  std::vector<ChannelRead> reads;
  for (int n = 1; n <= 4; ++n) {
    auto family = RecordFamilyOfMedium(static_cast<char>(device_.MediumOf(n)));
    // A heat device reads a Heat table on channel 1 before channel 1's own family. A channel whose
    // medium maps to no family is not read.
    if (device_.Kind() == DeviceKind::Heat && n == 1) reads.push_back({TableFamily::Heat, 1});
    if (family) reads.push_back({*family, n});
  }
  return reads;
}

bool TVorn2s::ReadsTotalVolume(int channel) const {
  const char medium = static_cast<char>(device_.MediumOf(channel));
  // The total volume is requested only over RS232, only for media V, S, A and B, and only when a
  // RequestCurrentValues callback is set.
  return fields_.LinkKind == LinkKind::RS232 &&
         (medium == 'V' || medium == 'S' || medium == 'A' || medium == 'B') && RequestCurrentValues;
}

void TVorn2s::PlanProgress(const std::vector<ChannelRead>& reads) {
  // Shares of the work the run will do, not of the boxes ticked: a channel
  // that keeps no archive is not read, and the bar reaches 100 % only after
  // the last step of the last channel read (its month table, its total).
  total_ = 5;
  for (const ChannelRead& r : reads) {
    if (options_.Hourly(r.channel)) total_ += kHourlyShare;
    if (options_.Daily(r.channel)) total_ += kDailyShare;
    if (options_.Monthly(r.channel)) total_ += kMonthlyShare;
    if (ReadsTotalVolume(r.channel)) total_ += kVolumeShare;
  }
  remaining_ = total_ - 5;
  host_.view.SetProgress(static_cast<int>(RoundHalfEven(500 / (total_ + 0.001))));
}

void TVorn2s::ShowPercent(int remaining) {
  // Adding 0.001 keeps the division defined when total_ is 0. When remaining reaches 0, the result
  // rounds to 100.
  double p = (total_ - remaining) * 100.0 / (total_ + 0.001);
  host_.view.SetProgress(static_cast<int>(RoundHalfEven(p)));
}

void TVorn2s::ReadAllData(TableFamily family, int channel) {
  host_.view.SetText(TransferLabel::StepLabel, "ReadAllData");
  if (host_.AbortCode != AbortCode::None) return;
  if (fields_.Connected) fields_.Connected = false;  // the next request repeats the handshake
  link_.OpenLink();

  // D is the usable contract hour, and it is also passed to LoadStored.
  const int D = ArchiveSchedule::UsableContractHour(device_.Settings().ContractHour());
  ArchiveDates dates = ArchiveSchedule::FirstUsableDate(
      device_.StartText, device_.ClockDate, device_.ClockHour, D, options_.depth, host_.dialogs);

  if (total_ == 0) PlanProgress({{family, channel}});  // a channel read on its own

  const std::string& serial = device_.Serial;
  ArchiveTableWriter writer(host_, options_.dataDir, serial, options_.updateExisting);
  // writer_ points at the local writer only during this call. ReadWriteArh skips writing while it
  // is null.
  writer_ = &writer;
  mprgV6_ = IsMPrgV6(device_.Settings().ProgramVersion());
  // Resetting blockLoop_ makes the first ReadBlock of this channel fetch a fresh buffer.
  blockLoop_.reset();
  // LoadStored must run before the schedules so that AlreadyStored sees what the tables already
  // hold.
  LoadStored(channel, D);
  ArchiveSchedule schedule(host_, [this](ArchiveCursor& c) { ReadWriteArh(c); });
  if (options_.Hourly(channel)) {
    schedule.Hourly(channel, family, dates);
    remaining_ -= kHourlyShare;
    ShowPercent(remaining_);
  }
  if (options_.Daily(channel)) {
    schedule.Daily(channel, family, dates);
    remaining_ -= kDailyShare;
    ShowPercent(remaining_);
  }
  if (options_.Monthly(channel)) {
    schedule.Monthly(channel, family, dates);
    remaining_ -= kMonthlyShare;
    ShowPercent(remaining_);
  }
  for (ArchivePeriod kind : {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
    int rows = writer.RowsWritten(channel, kind);
    // Row counts add up per table name across every channel read in this run.
    if (rows > 0) rowsWritten_[ArchiveTableName(serial, channel, kind)] += rows;
  }
  writer.Close();
  writer_ = nullptr;
  // Each failure is recorded once. It is shown only if no abort already reported the run.
  for (const std::string& failure : writer.Failures()) {
    if (std::find(notSaved_.begin(), notSaved_.end(), failure) != notSaved_.end()) continue;
    notSaved_.push_back(failure);
    // A failed row write stopped the run and was shown; a failed flush was
    // not seen yet.
    if (host_.AbortCode == AbortCode::None) {
      host_.view.AddLine(TransferList::EventLog, failure);
      TimedMessage(host_, 5, failure);
    }
  }

  // ReadTotalVolume always runs, even when no volume is requested, because it clears the channel's
  // pending bit and may write the .vc file.
  ReadTotalVolume(channel);
  if (ReadsTotalVolume(channel)) {
    remaining_ -= kVolumeShare;
    ShowPercent(remaining_);
  }
}

void TVorn2s::ReadTotalVolume(int channel) {
  totalsPending_ &= ~(1u << (channel - 1));
  const char medium = static_cast<char>(device_.MediumOf(channel));
  const bool applies = host_.AbortCode == AbortCode::None && ReadsTotalVolume(channel);
  if (applies) {
    host_.view.SetText(TransferLabel::StepText,
                       "Получение итогового объема газа в стандартных условиях Vc (м3)");
    CurrentValuesWait wait;
    wait.Stop = [this] { return host_.AbortCode != AbortCode::None; };
    wait.Waited = [this](int seconds) {
      host_.view.SetText(
          TransferLabel::StateLabel,
          "Получение итогового объема Vc Ожидание ответа " + std::to_string(seconds) + " сек");
    };
    // Up to four answers are taken, each with a 60000 wait. The first answer for this channel is
    // used. A failed answer returns before the .vc file, and if all four answers belong to other
    // channels the total stays as it was.
    for (int request = 1; request <= 4; ++request) {
      CurrentValuesRecord rec;
      bool ok = RequestCurrentValues(60000, rec, wait);
      std::string now = FormatDateTime(host_.clock.Now());
      if (!ok) {
        // Non-zero bytes mean that something arrived but was not valid, as opposed to no answer at
        // all.
        bool anything =
            std::any_of(rec.Bytes.begin(), rec.Bytes.end(), [](uint8_t b) { return b; });
        std::string text = anything ? now + " Принял некоректные данные"
                                    : "Нет ответа от прибора в течении 20 сек";
        host_.view.SetText(TransferLabel::StateLabel, text);
        host_.view.AddLine(TransferList::EventLog, text);
        return;  // no ".vc" either
      }
      host_.view.SetText(TransferLabel::StateLabel, now + " Данные приняты успешно");
      if (rec.ChannelIndex() + 1 == channel) {
        // Medium A keeps its total at offset 27; V, S and B keep it at 31.
        int offset = (medium == 'D' || medium == 'A') ? 27 : 31;
        device_.SetVcTotal(channel, GetF32(rec.Bytes.data() + offset));
        break;
      }
    }
  }
  if (host_.AbortCode == AbortCode::None) WriteVolumeFile();
}

void TVorn2s::WriteVolumeFile() {
  // Without stored totals a channel not reached yet has none: a first file
  // waits for every channel read, so a run cut short never leaves a 0 that
  // the device did not say.
  if (!totalsStored_ && totalsPending_ != 0) return;
  VolumeRecord volume;
  // All four channels are written. Channels that were not read this run carry the stored totals
  // loaded by Settings.
  for (int n = 1; n <= 4; ++n) volume.VcTotal[n - 1] = device_.VcTotalValue(n);
  volume.LatestDate = current_.LatestDate;
  const DeviceFileStatus st = WriteVc(VcPath(options_.devDir, device_.Serial), volume);
  if (!st.ok()) {
    notSaved_.push_back(st.text);
    host_.view.AddLine(TransferList::EventLog, st.text);
    TimedMessage(host_, 5, st.text);
  }
}

namespace {
size_t KindIndex(ArchivePeriod kind) { return static_cast<size_t>(kind); }
}  // namespace

// Each kind's coverage is reset first. It is filled from the table only in missing-only mode, so
// otherwise nothing counts as stored.
void TVorn2s::LoadStored(int channel, int contractHour) {
  for (ArchivePeriod kind : {ArchivePeriod::Hourly, ArchivePeriod::Daily, ArchivePeriod::Monthly}) {
    StoredArchive& a = stored_[KindIndex(kind)];
    a = StoredArchive{};
    if (!options_.missingOnly) continue;
    // A table that cannot be read counts as empty: everything is read.
    const auto table = ArchiveTablePath(DeviceTableDir(options_.dataDir, device_.Serial),
                                        device_.Serial, channel, kind);
    ArchiveCoverage::Load(table, kind, contractHour, a);
  }
}

// The buffer serves the cursor only if it belongs to the same loop, still has records left, and
// expects exactly the cursor's address and sector.
bool TVorn2s::BlockHolds(const ArchiveCursor& c) const {
  return blockLoop_ == BlockLoop{c.kind, c.part, c.channel} && blockLeft_ > 0 &&
         blockAddress_ == c.address && blockSector_ == c.sector;
}

bool TVorn2s::Skippable(const ArchiveCursor& c, int64_t slot) const {
  const StoredArchive& a = stored_[KindIndex(c.kind)];
  // A slot can be skipped only if it is stored and its day lies strictly before the overlap day.
  // The overlap day itself is always read again.
  if (!a.lastDay || !a.Has(slot)) return false;
  // The overlap is the last stored day, or the last day the device has
  // finished when its clock went back behind it: one of them is read again.
  const TDateTime running = c.CurrentAccountingDay();
  TDateTime lastFinished = running;
  // An hourly day counts as finished only once the device hour has reached D. For a monthly kind,
  // a running day of 15.04.2010 gives 31.03.2010 as the last finished day.
  if (c.kind == ArchivePeriod::Hourly && c.deviceHour == c.D) lastFinished = running - 1;
  if (c.kind == ArchivePeriod::Daily) lastFinished = running - 1;
  if (c.kind == ArchivePeriod::Monthly) {
    int y, m, d;
    DecodeDate(running, y, m, d);
    lastFinished = EncodeDate(y, m, 1) - 1;
  }
  const TDateTime overlap = std::min(*a.lastDay, lastFinished);
  return ArchiveCoverage::DayOfSlot(c.kind, slot) < overlap;
}

bool TVorn2s::AlreadyStored(const ArchiveCursor& c) const {
  // A record already in the buffer costs nothing: it is compared and stored
  // as in a full download.
  if (!options_.missingOnly || BlockHolds(c)) return false;
  return Skippable(c, ArchiveCoverage::SlotOf(c.kind, c.K, c.H, c.D));
}

int TVorn2s::NeededRun(const ArchiveCursor& c) const {
  // Monthly records of one channel are not adjacent in flash.
  if (c.kind == ArchivePeriod::Monthly) return 1;
  const int64_t first = ArchiveCoverage::SlotOf(c.kind, c.K, c.H, c.D);
  int run = 1;
  while (run < kArchiveRecordsPerBlock && !Skippable(c, first + run)) ++run;
  return run;
}

bool TVorn2s::ReadBlock(ArchiveCursor& c) {
  const BlockLoop loop{c.kind, c.part, c.channel};
  if (blockLoop_ != loop) {  // the buffer is reset before every loop
    blockLoop_ = loop;
    blockLeft_ = 0;
  }
  // A new read is needed when the buffer is empty or the cursor has moved to another address or
  // sector.
  if (blockLeft_ <= 0 || blockAddress_ != c.address || blockSector_ != c.sector) {
    const int run = options_.missingOnly ? NeededRun(c) : kArchiveRecordsPerBlock;
    if (run < kArchiveRecordsPerBlock) {
      // Only the records not stored yet, placed where the slots of a whole
      // block would put them. No zero probe: a record that reads as zero is
      // not stored and is asked for again by the next run.
      block_.fill(0);
      // The records are placed at the end of the buffer, so that slot = block size - blockLeft_
      // picks them in order. For example, a run of 3 fills the last three slots and sets
      // blockLeft_ to 3.
      const int skip = kArchiveRecordsPerBlock - run;
      if (!link_.ReadFLASH(block_.data() + skip * kArchiveRecordSize, c.sector,
                           static_cast<int>(c.address), run * kArchiveRecordSize)) {
        LinkFailed();
        return false;
      }
      blockLeft_ = run;
      blockAddress_ = c.address;
      blockSector_ = c.sector;
      return true;
    }
    const int probe = 8 - std::max(blockLeft_, 0);
    // At most three full reads are made. The third one is kept even if its probed slot still looks
    // zero.
    for (int attempt = 0; attempt < 3; ++attempt) {
      block_.fill(0);
      if (!link_.ReadFLASH(block_.data(), c.sector, static_cast<int>(c.address),
                           kArchiveBlockSize)) {
        LinkFailed();
        return false;
      }
      if (attempt == 2 || !SlotLooksZero(block_.data(), probe)) break;
      host_.view.SetText(TransferLabel::ModemResponse,
                         attempt == 0 ? "1-й. Прочитались нулевые значения. Читаю повторно"
                                      : "2-й. Прочитались нулевые значения. Читаю повторно");
    }
    // After a full read the whole block is available, starting from the cursor's address.
    blockLeft_ = kArchiveRecordsPerBlock;
    blockAddress_ = c.address;
    blockSector_ = c.sector;
  }
  return true;
}

void TVorn2s::ReceiveError(const ArchiveCursor& c) {
  std::string text = "Ошибка приема данных. Сектор:" + std::to_string(c.sector) +
                     " Адрес:" + std::to_string(c.address) + c.Context();
  host_.view.SetText(TransferLabel::SerialLabel, text);
  TimedMessage(host_, 10, "Ошибка14: " + text);
  TimedMessage(host_, 5, "Опрос прибора прерван. Попробуйте уменьшить глубину скачивания архивов");
  // ModemFailed stops the run after both boxes have been shown.
  host_.AbortCode = AbortCode::ModemFailed;
}

void TVorn2s::ReadWriteArh(ArchiveCursor& c) {
  if (AlreadyStored(c)) {
    // Not read; the next record read starts a block of its own.
    blockLeft_ = 0;
    c.AdvanceAfterRecord();
    return;
  }
  host_.view.SetText(TransferLabel::StepLabel, "ReadWriteArh1");
  ShowDuration();
  if (!FiveMinuteCheck()) {
    c.stop = true;
    return;
  }
  if (!ReadBlock(c)) {
    if (host_.AbortCode == AbortCode::None) ReceiveError(c);
    c.stop = true;
    return;
  }
  host_.view.SetText(TransferLabel::StepLabel, "ReadWriteArh2");
  RawArchiveRecord raw{};
  // Records are taken from the front of the remaining ones. blockAddress_ advances with them so
  // that BlockHolds can match the cursor's next address.
  const int slot = kArchiveRecordsPerBlock - blockLeft_;
  std::memcpy(raw.data(), block_.data() + slot * kArchiveRecordSize, kArchiveRecordSize);
  --blockLeft_;
  blockAddress_ += kArchiveRecordSize;

  // These texts only report the raw shape; decoding runs whatever it is.
  RecordState shape = ClassifyRecord(raw);
  if (shape == RecordState::Erased) {
    host_.view.SetText(TransferLabel::SerialLabel, "Запись пустая. Все ячейки равны 255");
  } else if (shape == RecordState::Skip) {
    host_.view.SetText(TransferLabel::SerialLabel, "Запись пустая. Все ячейки равны 0");
  }
  const TableFamily family = c.family;
  DecodedRecord decoded = DecodeArchiveRecord(raw, c.kind, family, mprgV6_, c.K);
  // The decoder skipping a record whose raw bytes are not all zero is reported as a parse error.
  if (decoded.state == RecordState::Skip && shape != RecordState::Skip) {
    host_.view.SetText(TransferLabel::ModemResponse, "Исключение1 Ошибка разбора данных");
  }
  // The cursor is copied before it advances, so that an error text names the record that failed.
  const ArchiveCursor at = c;  // where the record was, for an error text
  c.AdvanceAfterRecord();
  host_.view.SetText(TransferLabel::StepLabel, "ReadWriteArh8");
  if (c.stop || decoded.state == RecordState::Skip || !writer_) return;

  ArchiveWriteKey key{c.channel, c.kind, c.K, c.kind == ArchivePeriod::Hourly ? c.H : 0};
  ArchiveWriteResult result = writer_->Write(key, decoded.record);
  if (result.status == ArchiveWriteStatus::Inserted ||
      result.status == ArchiveWriteStatus::Updated) {
    // For each channel and kind, the earliest date that was inserted or updated is kept.
    auto [it, first] = firstKeyWritten_.try_emplace({key.channel, key.kind}, key.date);
    if (!first && key.date < it->second) it->second = key.date;
  }
  if (result.ok()) return;
  c.stop = true;
  // A failed write always stops the cursor. For GVRas and C3H8 the writer has already shown its
  // texts, and a failure of the table itself is shown without advice about the depth. Any other
  // failure goes through ReceiveError at the record's position.
  if (result.status == ArchiveWriteStatus::Mismatch) return;  // "Ошибка 18" already shown
  if (family == TableFamily::GVRas || family == TableFamily::C3H8) {
    if (host_.AbortCode == AbortCode::None)
      host_.AbortCode = AbortCode::ModemFailed;  // the writer showed its own texts
    return;
  }
  if (result.status == ArchiveWriteStatus::DbError) {
    // The table, not the line, failed: no advice about the depth.
    host_.view.AddLine(TransferList::EventLog, result.text);
    TimedMessage(host_, 10, result.text);
    host_.AbortCode = AbortCode::ModemFailed;
    return;
  }
  ReceiveError(at);
}

}  // namespace vorn
