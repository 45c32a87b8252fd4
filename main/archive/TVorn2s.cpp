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

constexpr int64_t kFiveMinutesMs = 5 * 60 * 1000;
const char* kSettingsFailure = "Ошибка 23:Исключение в процедуре Tvorn2s.Settings(Report: TMemo)";

// A box that closes by itself after `seconds`.
void TimedMessage(Host& host, int seconds, const std::string& text) {
  host.dialogs.ShowMessageBox(text, seconds);
}

}  // namespace

TVorn2s::TVorn2s(Host& h, DeviceService& link, LinkFields& f, CurrentDevice& cur)
    : host(h), fields(f), current(cur), link_(link) {
  CreateObjects();
}

TVorn2s::~TVorn2s() = default;

void TVorn2s::CreateObjects() {
  DevObj = std::make_unique<TDevObj>();
  DevObjHeat = std::make_unique<TDevObjHeat>();
  DevObjFluid = std::make_unique<TDevObjFluid>();
  DevObjSteam = std::make_unique<TDevObjSteam>();
  DevObjC3H8 = std::make_unique<TDevObjC3H8>();
}

ImageKind TVorn2s::ImageOfKind(vorn::DeviceKind kind) {
  switch (kind) {
    case vorn::DeviceKind::Heat:
      return ImageKind::Heat;
    case vorn::DeviceKind::Liquid:
      return ImageKind::Fluid;
    case vorn::DeviceKind::Steam:
      return ImageKind::Steam;
    case vorn::DeviceKind::Propane:
      return ImageKind::C3H8;
    case vorn::DeviceKind::Gas:
      break;
  }
  return ImageKind::Gas;
}

SettingsImage& TVorn2s::KindImage() {
  return RawImages[static_cast<size_t>(ImageOfKind(DeviceKind))];
}

DevImage& TVorn2s::KindObject() {
  switch (ImageOfKind(DeviceKind)) {
    case ImageKind::Heat:
      return *DevObjHeat;
    case ImageKind::Fluid:
      return *DevObjFluid;
    case ImageKind::Steam:
      return *DevObjSteam;
    case ImageKind::C3H8:
      return *DevObjC3H8;
    case ImageKind::Gas:
      break;
  }
  return *DevObj;
}

void TVorn2s::LinkFailed() {
  // A read through the RS-232 monitor that gave up stops the transfer, as
  // the network monitor's does.
  if (host.AbortCode == AbortCode::None && fields.LinkKind == LinkKind::RS232L)
    host.AbortCode = AbortCode::LinkFailed;
}

void TVorn2s::StartPoll() {
  pollStartMs_ = host.clock.MonotonicMs();
  periodStartMs_ = pollStartMs_;
}

void TVorn2s::ShowDuration() {
  int64_t s = (host.clock.MonotonicMs() - pollStartMs_) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  host.view.SetText(TransferLabel::Duration, std::string("Длительность опроса: ") + text);
}

bool TVorn2s::FiveMinuteCheck() {
  if (host.clock.MonotonicMs() - periodStartMs_ <= kFiveMinutesMs) return true;
  const Answer answer = host.dialogs.AskYesNo(
      "Ошибка 23:Превышено время опроса прибора 5 минуты. Уменьшите глубину скачивания ахрива и "
      "повторите попытку. При продолжении опроса в приборе возникает нештатная ситуация. "
      "Продолжить опрос?",
      "Ошибка", 20);
  if (answer != Answer::Yes) {
    host.AbortCode = AbortCode::NoAnswer;
    return false;
  }
  periodStartMs_ = host.clock.MonotonicMs();
  return true;
}

bool TVorn2s::ReadDeviceClock() {
  link_.OpenLink();
  host.pump.ProcessMessages();
  uint8_t regs[256] = {};
  bool ok = link_.ReadRTC(regs, 0, 240);
  if (!ok) LinkFailed();
  if (host.AbortCode != AbortCode::None) return false;
  if (!ok) {
    if (fields.LinkKind == LinkKind::RS232) {
      host.dialogs.ShowMessageBox("Не удалось получить системное время прибора");
    }
    return false;
  }
  std::optional<TDateTime> date;
  bool bcd =
      IsValidBcd(regs[4]) && IsValidBcd(regs[7]) && IsValidBcd(regs[8]) && IsValidBcd(regs[9]);
  int hour = FromBcd(regs[4]);
  if (bcd && hour <= 23)
    date = TryEncodeDate(2000 + FromBcd(regs[9]), FromBcd(regs[8]), FromBcd(regs[7]));
  if (!date) {
    TimedMessage(host, 5, "Ошибка в дате прибора");
    host.AbortCode = AbortCode::ModemFailed;
    return false;
  }
  DevObj->DeviceDate = *date;
  DevObj->DeviceHour = hour;
  if (ClockRead) {
    const int minute = IsValidBcd(regs[2]) ? FromBcd(regs[2]) : 0;
    const int second = IsValidBcd(regs[0]) ? FromBcd(regs[0]) : 0;
    ClockRead(*date + TryEncodeTime(hour, minute, second).value_or(EncodeTime(hour, 0, 0)));
  }
  return true;
}

bool TVorn2s::ReadSettings() {
  SettingsImage image{};
  if (fields.LinkKind == LinkKind::RS485 && !fields.Connected) {
    link_.EnterServiceMode(DeviceService::kBudgetFlash);
    fields.Connected = true;
  } else if (fields.LinkKind == LinkKind::RS232L) {
    link_.EnterServiceMode(DeviceService::kBudgetFlash);
  }
  bool complete = true;
  for (int k = 1; k <= 16; ++k) {
    host.view.SetText(TransferLabel::StateLabel, "Read Set " + std::to_string(k) + " из 16)");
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
    host.pump.ProcessMessages();
  }
  if (fields.LinkKind == LinkKind::RS485) {
    link_.FinishServiceMode();
    fields.Connected = false;
  } else if (fields.LinkKind == LinkKind::RS232L) {
    link_.FinishServiceMode();
  }
  // An image that was not read whole names nothing and creates nothing.
  if (!complete || host.AbortCode != AbortCode::None) return false;

  for (auto& raw : RawImages) raw = image;
  DevObj->LoadImage(image);
  DevObjHeat->LoadImage(image);
  DevObjFluid->LoadImage(image);
  DevObjSteam->LoadImage(image);
  DevObjC3H8->LoadImage(image);
  DeviceKind = DeviceKindOfImage(image);

  SettingsImage& raw = KindImage();
  if (DeviceKind == vorn::DeviceKind::Gas && fields.Connected &&
      fields.LinkKind == LinkKind::RS232 && HandshakeSerial) {
    std::string hs = HandshakeSerial();
    if (DeviceIdentity::IsValidSerial(hs)) DeviceIdentity::StoreSerial(raw, hs);
  }
  DeviceIdentity id = DeviceIdentity::FromImage(raw, DeviceKind);
  DeviceName = id.name;
  SetupBy = id.setupBy;
  Owner = id.owner;
  Object = id.object;
  ProgramOwner = id.programOwner;
  std::string digits = DeviceIdentity::NormalizeSerial(raw);
  KindObject().LoadImage(raw);

  // One name per device: the image's serial without leading zeros, whatever
  // the device kind and the link.
  if (!DeviceIdentity::IsValidSerial(digits)) {
    Serial.clear();
    host.view.AddLine(TransferList::EventLog, "Серийный номер прибора не прочитан");
    return false;
  }
  Serial = DeviceIdentity::CanonicalSerial(digits);
  current.serial = Serial;
  return true;
}

bool TVorn2s::Settings() {
  CreateObjects();
  Serial.clear();
  // Set again only when this read gets that far; never a previous device's.
  StartText.clear();
  ParamRows.clear();
  NotSaved.clear();
  if (host.AbortCode != AbortCode::None || !ReadDeviceClock()) return false;
  if (!ReadSettings()) {
    if (host.AbortCode == AbortCode::None) TimedMessage(host, 10, kSettingsFailure);
    return false;
  }
  std::array<char, 4> media{};
  for (int n = 1; n <= 4; ++n) media[n - 1] = static_cast<char>(DevObj->MediumOf(n));
  TemplateStatus prepared =
      PrepareDeviceTables(options_.dataDir, options_.progDir, Serial, DeviceKind, media);
  for (const std::string& note : prepared.repaired) {
    host.view.AddLine(TransferList::EventLog, note);
    TimedMessage(host, 10, note);
  }
  if (!prepared.ok()) {
    NotSaved.push_back(prepared.text);
    host.view.AddLine(TransferList::EventLog, prepared.text);
    TimedMessage(host, 10, kSettingsFailure + std::string(" ") + prepared.text);
    host.AbortCode = AbortCode::Stopped;
    return false;
  }
  const auto tableDir = DeviceTableDir(options_.dataDir, Serial);
  if (options_.readParamArchive) {
    host.view.SetText(TransferLabel::StepText, "Считывание архива параметров");
    if (host.AbortCode == AbortCode::None && ReadDeviceClock()) {
      ParamArchiveReader reader(host, link_, fields);
      reader.Read(ParamTablePath(tableDir, Serial), KindImage(), ParamRows);
      if (!reader.WriteFailure().empty()) NotSaved.push_back(reader.WriteFailure());
    }
  }
  if (host.AbortCode == AbortCode::None) {
    StartText = Utf8Prefix(DeviceIdentity::StartText(KindObject(), DeviceKind), 20);
    current.LatestDate = DevObj->DeviceDate;
    if (WriteSettingsReport) WriteSettingsReport(*this);
    DeviceFileStatus usd = WriteUsd(UsdPath(options_.devDir, Serial), KindImage());
    if (!usd.ok()) {
      NotSaved.push_back(usd.text);
      host.dialogs.ShowMessageBox(usd.text);
    }
  }
  // Channels this run does not read keep their stored totals.
  VolumeRecord stored;
  if (ReadVc(VcPath(options_.devDir, Serial), stored).ok()) {
    for (int n = 1; n <= 4; ++n) {
      uint8_t bytes[4];
      PutF32(bytes, stored.VcTotal[n - 1]);
      DevObj->SetVcTotal(n, bytes);
    }
  }
  return true;
}

void TVorn2s::DowArch() {
  NotSaved.clear();
  host.view.SetText(TransferLabel::StepText, "Считывание настроек с прибора");
  if (!fields.Connected && fields.LinkKind != LinkKind::RS485) {
    if (options_.modem && fields.ModemConnected) {
      host.dialogs.ShowMessageBox(
          "Ошибка39: Отсутствует связь с прибором. Пожалуйста проверте подключение");
    } else if (!options_.modem) {
      host.dialogs.ShowMessageBox(
          "Ошибка31: Отсутствует связь с прибором. Пожалуйста проверте подключение");
    }
    return;
  }
  RowsWritten.clear();
  FirstKeyWritten.clear();
  bool ok = Settings();
  if (host.AbortCode != AbortCode::None) TimedMessage(host, 5, "Передача данных оборвана");
  if (ok) {
    for (int n = 1; n <= 4; ++n) {
      DevObj->SelectChannel(n);
      auto family = RecordFamilyOfMedium(static_cast<char>(DevObj->Medium()));
      if (DeviceKind == vorn::DeviceKind::Heat && n == 1) ReadAllData("Heat", 1);
      if (family) ReadAllData(std::string(TableFamilyName(*family)), n);
    }
  }
  if (fields.LinkKind == LinkKind::RS485) {
    link_.FinishServiceMode();
    fields.Connected = false;
  }
}

void TVorn2s::ShowPercent(int remaining) {
  double p = (total_ - remaining) * 100.0 / (total_ + 0.001);
  host.view.SetProgress(static_cast<int>(RoundHalfEven(p)));
}

uint8_t TVorn2s::ReadAllData(const std::string& family, int channel) {
  host.view.SetText(TransferLabel::StepLabel, "ReadAllData");
  if (host.AbortCode != AbortCode::None) return 0;
  if (fields.Connected) fields.Connected = false;  // the next request repeats the handshake
  link_.OpenLink();

  int D = DevObj->ContractHour();
  if (D > 23) D = 0;  // a garbled image must not move the archive addresses
  ArchiveDates dates = ArchiveSchedule::FirstUsableDate(
      StartText, DevObj->DeviceDate, DevObj->DeviceHour, D, options_.depth, host.dialogs);

  if (channel == 1) {
    total_ = 5;
    for (int n = 1; n <= 4; ++n) {
      if (options_.Hourly(n)) total_ += 60;
      if (options_.Daily(n)) total_ += 8;
      // The monthly archive takes a few seconds too: the bar reaches 100 %
      // only when the last table has been read.
      if (options_.Monthly(n)) total_ += kMonthlyShare;
    }
    remaining_ = total_ - 5;
    host.view.SetProgress(static_cast<int>(RoundHalfEven(500 / (total_ + 0.001))));
  }

  ArchiveTableWriter writer(host, options_.dataDir, Serial, options_.updateExisting);
  writer_ = &writer;
  mprgV6_ = IsMPrgV6(KindObject().ProgramVersion());
  blockLoop_.clear();
  LoadStored(channel, D);
  ArchiveSchedule schedule(host, [this](ArchiveCursor& c) { ReadWriteArh(c); });
  if (options_.Hourly(channel)) {
    schedule.Hourly(channel, family, dates);
    remaining_ -= 60;
    ShowPercent(remaining_);
  }
  if (options_.Daily(channel)) {
    schedule.Daily(channel, family, dates);
    remaining_ -= 8;
    ShowPercent(remaining_);
  }
  if (options_.Monthly(channel)) {
    schedule.Monthly(channel, family, dates);
    remaining_ -= kMonthlyShare;
    ShowPercent(remaining_);
  }
  for (char kind : {'h', 'd', 'm'}) {
    int rows = writer.RowsWritten(channel, kind);
    if (rows > 0) RowsWritten[ArchiveTableName(Serial, channel, kind)] += rows;
  }
  writer.Close();
  writer_ = nullptr;
  for (const std::string& failure : writer.Failures()) {
    if (std::find(NotSaved.begin(), NotSaved.end(), failure) != NotSaved.end()) continue;
    NotSaved.push_back(failure);
    // A failed row write stopped the run and was shown; a failed flush was
    // not seen yet.
    if (host.AbortCode == AbortCode::None) {
      host.view.AddLine(TransferList::EventLog, failure);
      TimedMessage(host, 5, failure);
    }
  }

  DevObj->SelectChannel(channel);
  ReadTotalVolume(channel);
  return 0;
}

void TVorn2s::ReadTotalVolume(int channel) {
  const char medium = static_cast<char>(DevObj->Medium());
  bool applies = host.AbortCode == AbortCode::None && fields.LinkKind == LinkKind::RS232 &&
                 (medium == 'V' || medium == 'S' || medium == 'A' || medium == 'B') &&
                 RequestCurrentValues;
  if (applies) {
    host.view.SetText(TransferLabel::StepText,
                      "Получение итогового объема газа в стандартных условиях Vc (м3)");
    CurrentValuesWait wait;
    wait.Stop = [this] { return host.AbortCode != AbortCode::None; };
    wait.Waited = [this](int seconds) {
      host.view.SetText(
          TransferLabel::StateLabel,
          "Получение итогового объема Vc Ожидание ответа " + std::to_string(seconds) + " сек");
    };
    for (int request = 1; request <= 4; ++request) {
      CurrentValuesRecord rec;
      bool ok = RequestCurrentValues(60000, rec, wait);
      std::string now = FormatDateTime(host.clock.Now());
      if (!ok) {
        bool anything =
            std::any_of(rec.Bytes.begin(), rec.Bytes.end(), [](uint8_t b) { return b; });
        std::string text = anything ? now + " Принял некоректные данные"
                                    : "Нет ответа от прибора в течении 20 сек";
        host.view.SetText(TransferLabel::StateLabel, text);
        host.view.AddLine(TransferList::EventLog, text);
        return;  // no ".vc" either
      }
      host.view.SetText(TransferLabel::StateLabel, now + " Данные приняты успешно");
      if (rec.ChannelIndex() + 1 == channel) {
        int offset = (medium == 'D' || medium == 'A') ? 27 : 31;
        DevObj->SetVcTotal(channel, rec.Bytes.data() + offset);
        break;
      }
    }
  }
  if (host.AbortCode == AbortCode::None) WriteVolumeFile();
}

void TVorn2s::WriteVolumeFile() {
  for (int n = 1; n <= 4; ++n) Volume.VcTotal[n - 1] = DevObj->VcTotalValue(n);
  Volume.LatestDate = current.LatestDate;
  const DeviceFileStatus st = WriteVc(VcPath(options_.devDir, Serial), Volume);
  if (!st.ok()) {
    NotSaved.push_back(st.text);
    host.view.AddLine(TransferList::EventLog, st.text);
    TimedMessage(host, 5, st.text);
  }
}

namespace {
int KindIndex(char kind) { return kind == 'h' ? 0 : kind == 'd' ? 1 : 2; }
}  // namespace

void TVorn2s::LoadStored(int channel, int contractHour) {
  for (char kind : {'h', 'd', 'm'}) {
    StoredArchive& a = stored_[KindIndex(kind)];
    a = StoredArchive{};
    if (!options_.missingOnly) continue;
    // A table that cannot be read counts as empty: everything is read.
    const auto table =
        ArchiveTablePath(DeviceTableDir(options_.dataDir, Serial), Serial, channel, kind);
    ArchiveCoverage::Load(table, kind, contractHour, a);
  }
}

bool TVorn2s::BlockHolds(const ArchiveCursor& c) const {
  const std::string loop = std::string(1, c.kind) + c.part + std::to_string(c.channel);
  return loop == blockLoop_ && blockLeft_ > 0 && blockAddress_ == c.address &&
         blockSector_ == c.sector;
}

bool TVorn2s::Skippable(const ArchiveCursor& c, int64_t slot) const {
  const StoredArchive& a = stored_[KindIndex(c.kind)];
  if (!a.lastDay || !a.Has(slot)) return false;
  // The overlap is the last stored day, or the last day the device has
  // finished when its clock went back behind it: one of them is read again.
  const TDateTime running = c.CurrentAccountingDay();
  TDateTime lastFinished = running;
  if (c.kind == 'h' && c.deviceHour == c.D) lastFinished = running - 1;
  if (c.kind == 'd') lastFinished = running - 1;
  if (c.kind == 'm') {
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
  if (c.kind == 'm') return 1;
  const int64_t first = ArchiveCoverage::SlotOf(c.kind, c.K, c.H, c.D);
  int run = 1;
  while (run < kArchiveRecordsPerBlock && !Skippable(c, first + run)) ++run;
  return run;
}

bool TVorn2s::ReadBlock(ArchiveCursor& c) {
  std::string loop = std::string(1, c.kind) + c.part + std::to_string(c.channel);
  if (loop != blockLoop_) {  // the buffer is reset before every loop
    blockLoop_ = loop;
    blockLeft_ = 0;
  }
  if (blockLeft_ <= 0 || blockAddress_ != c.address || blockSector_ != c.sector) {
    const int run = options_.missingOnly ? NeededRun(c) : kArchiveRecordsPerBlock;
    if (run < kArchiveRecordsPerBlock) {
      // Only the records not stored yet, placed where the slots of a whole
      // block would put them. No zero probe: a record that reads as zero is
      // not stored and is asked for again by the next run.
      block_.fill(0);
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
    for (int attempt = 0; attempt < 3; ++attempt) {
      block_.fill(0);
      if (!link_.ReadFLASH(block_.data(), c.sector, static_cast<int>(c.address),
                           kArchiveBlockSize)) {
        LinkFailed();
        return false;
      }
      if (attempt == 2 || !SlotLooksZero(block_.data(), probe)) break;
      host.view.SetText(TransferLabel::ModemResponse,
                        attempt == 0 ? "1-й. Прочитались нулевые значения. Читаю повторно"
                                     : "2-й. Прочитались нулевые значения. Читаю повторно");
    }
    blockLeft_ = kArchiveRecordsPerBlock;
    blockAddress_ = c.address;
    blockSector_ = c.sector;
  }
  return true;
}

void TVorn2s::ReceiveError(const ArchiveCursor& c) {
  std::string text = "Ошибка приема данных. Сектор:" + std::to_string(c.sector) +
                     " Адрес:" + std::to_string(c.address) + c.Context();
  host.view.SetText(TransferLabel::SerialLabel, text);
  TimedMessage(host, 10, "Ошибка14: " + text);
  TimedMessage(host, 5, "Опрос прибора прерван. Попробуйте уменьшить глубину скачивания архивов");
  host.AbortCode = AbortCode::ModemFailed;
}

void TVorn2s::ReadWriteArh(ArchiveCursor& c) {
  if (AlreadyStored(c)) {
    // Not read; the next record read starts a block of its own.
    blockLeft_ = 0;
    c.AdvanceAfterRecord();
    return;
  }
  host.view.SetText(TransferLabel::StepLabel, "ReadWriteArh1");
  ShowDuration();
  if (!FiveMinuteCheck()) {
    c.stop = true;
    return;
  }
  if (!ReadBlock(c)) {
    if (host.AbortCode == AbortCode::None) ReceiveError(c);
    c.stop = true;
    return;
  }
  host.view.SetText(TransferLabel::StepLabel, "ReadWriteArh2");
  RawArchiveRecord raw{};
  const int slot = kArchiveRecordsPerBlock - blockLeft_;
  std::memcpy(raw.data(), block_.data() + slot * kArchiveRecordSize, kArchiveRecordSize);
  --blockLeft_;
  blockAddress_ += kArchiveRecordSize;

  RecordState shape = ClassifyRecord(raw);
  if (shape == RecordState::Erased) {
    host.view.SetText(TransferLabel::SerialLabel, "Запись пустая. Все ячейки равны 255");
  } else if (shape == RecordState::Skip) {
    host.view.SetText(TransferLabel::SerialLabel, "Запись пустая. Все ячейки равны 0");
  }
  const auto family = TableFamilyFromName(c.family).value_or(TableFamily::GVRas);
  DecodedRecord decoded = DecodeArchiveRecord(raw, c.kind, family, mprgV6_, c.K);
  if (decoded.state == RecordState::Skip && shape != RecordState::Skip) {
    host.view.SetText(TransferLabel::ModemResponse, "Исключение1 Ошибка разбора данных");
  }
  const ArchiveCursor at = c;  // where the record was, for an error text
  c.AdvanceAfterRecord();
  host.view.SetText(TransferLabel::StepLabel, "ReadWriteArh8");
  if (c.stop || decoded.state == RecordState::Skip || !writer_) return;

  ArchiveWriteKey key{c.channel, c.kind, c.K, c.kind == 'h' ? c.H : 0};
  ArchiveWriteResult result = writer_->Write(key, decoded.record);
  if (result.status == ArchiveWriteStatus::Inserted ||
      result.status == ArchiveWriteStatus::Updated) {
    auto [it, first] = FirstKeyWritten.try_emplace({key.channel, key.kind}, key.date);
    if (!first && key.date < it->second) it->second = key.date;
  }
  if (result.ok()) return;
  c.stop = true;
  if (result.status == ArchiveWriteStatus::Mismatch) return;  // "Ошибка 18" already shown
  if (family == TableFamily::GVRas || family == TableFamily::C3H8) {
    if (host.AbortCode == AbortCode::None)
      host.AbortCode = AbortCode::ModemFailed;  // the writer showed its own texts
    return;
  }
  if (result.status == ArchiveWriteStatus::DbError) {
    // The table, not the line, failed: no advice about the depth.
    host.view.AddLine(TransferList::EventLog, result.text);
    TimedMessage(host, 10, result.text);
    host.AbortCode = AbortCode::ModemFailed;
    return;
  }
  ReceiveError(at);
}

}  // namespace vorn
