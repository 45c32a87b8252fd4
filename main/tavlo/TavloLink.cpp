/*
 * Carries device reads through the Tavlo or Tavlo232 monitor over D-Bus. Each kind has at most one
 * Binding, a private named connection plus a /DirectIO proxy, made by Bind once the monitor owns
 * its name and removed by Release. OpenLink starts and binds the monitor for fields_.LinkKind and,
 * for RS485, sends the address and handshake; ReadThrough then routes reads by the same kind, each
 * kind with its own retry loop. Each call's result lands in LastLinkResult, and a read still
 * failing after its retries shows a dialog and sets host_.AbortCode, which later flash reads
 * honour.
 */
#include "main/tavlo/TavloLink.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "common/Numbers.h"
#include "common/Utf8Text.h"
#include "main/shell/ConnectionForm.h"
#include "tavlo_proxy.h"

namespace vorn {

// A bound monitor: a connection opened under connName, which is kept for disconnectFromBus, and
// the /DirectIO proxy on it. io is declared after bus, so it is destroyed first.
struct TavloLink::Binding {
  QString connName;
  std::unique_ptr<QDBusConnection> bus;
  std::unique_ptr<OrgVornTavloIDirectIOInterface> io;
};

namespace {
// Shared by all instances, so each Bind attempt gets a new connection name, vorn-monitor-link-1
// first; failed attempts use up numbers too.
std::atomic<int> bindingCount{0};
}  // namespace

TavloLink::TavloLink(Host& host, LinkFields& fields)
    : host_(host),
      fields_(fields),
      tavlo_(kTavloService, "Tavlo"),
      tavlo232_(kTavlo232Service, "Tavlo232") {}

TavloLink::~TavloLink() {
  Release(LinkKind::RS485);
  Release(LinkKind::RS232L);
}

TavloLink::Binding* TavloLink::For(LinkKind kind) const {
  return kind == LinkKind::RS232L ? tavlo232Link_.get() : tavloLink_.get();
}

bool TavloLink::Bound(LinkKind kind) const { return For(kind) != nullptr; }

// Does not start the monitor and shows nothing on failure: callers report error 23.
bool TavloLink::Bind(LinkKind kind) {
  if (For(kind)) return true;
  MonitorProcess& monitor = kind == LinkKind::RS232L ? tavlo232_ : tavlo_;
  if (!MonitorProcess::SessionBusConfigured()) return false;
  auto b = std::make_unique<Binding>();
  b->connName = QString("vorn-monitor-link-%1").arg(++bindingCount);
  b->bus = std::make_unique<QDBusConnection>(
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, b->connName));
  // The object exists only while the monitor owns its name.
  if (!b->bus->isConnected() || !b->bus->interface() ||
      !b->bus->interface()->isServiceRegistered(monitor.Service()).value()) {
    b->bus.reset();
    QDBusConnection::disconnectFromBus(b->connName);
    return false;
  }
  b->io = std::make_unique<OrgVornTavloIDirectIOInterface>(monitor.Service(), "/DirectIO", *b->bus);
  // callTimeoutMs is read only here, so changing it later affects only bindings made afterwards.
  b->io->setTimeout(callTimeoutMs);
  (kind == LinkKind::RS232L ? tavlo232Link_ : tavloLink_) = std::move(b);
  return true;
}

// The name is copied first because reset destroys the Binding that holds it.
void TavloLink::Release(LinkKind kind) {
  std::unique_ptr<Binding>& b = kind == LinkKind::RS232L ? tavlo232Link_ : tavloLink_;
  if (!b) return;
  const QString name = b->connName;
  b.reset();  // the last reference: the monitor sees this client leave
  QDBusConnection::disconnectFromBus(name);
}

bool TavloLink::SlaveAddress(Binding* b, int address) {
  if (!b) return false;
  QDBusPendingReply<> r = b->io->mSlaveAddress(address);
  r.waitForFinished();
  return !r.isError();
}

uint32_t TavloLink::Invoke(Binding* b) {
  if (!b) return LastLinkResult = kEFail;
  const QDBusReply<ushort> r = b->io->mInvokeSysMode();
  return LastLinkResult = r.isValid() ? r.value() : kEFail;
}

uint32_t TavloLink::Read(Binding* b, bool flash, int sector, int address, int count,
                         uint8_t* dest) {
  if (!b) return LastLinkResult = kEFail;
  const QByteArray buffer(kBufferBytes, '\0');
  QByteArray out;
  const QDBusReply<ushort> r = flash ? b->io->mReadFLASH(sector, address, count, buffer, out)
                                     : b->io->mReadRTC(address, count, buffer, out);
  uint32_t result = r.isValid() ? r.value() : kEFail;
  // A reply that holds fewer bytes than asked for is no success.
  if (result == 0 && out.size() < count) result = 65535;
  // e.g. count 16 with a 10-byte reply becomes 65535 above and leaves dest untouched; on success
  // exactly count bytes are copied.
  if (result == 0) std::memcpy(dest, out.constData(), static_cast<size_t>(count));
  return LastLinkResult = result;
}

void TavloLink::Finish(Binding* b) {
  if (!b) return;
  QDBusPendingReply<> r = b->io->mFinishSysMode();
  r.waitForFinished();
}

std::string TavloLink::Time() const { return FloatToStr(host_.clock.Now()); }

void TavloLink::Show(const std::string& restartText) {
  host_.view.SetText(TransferLabel::RestartLabel, restartText);
}

void TavloLink::FlipActivity() {
  const bool one = host_.view.Text(TransferLabel::ActivityMark) == "-";
  host_.view.SetText(TransferLabel::ActivityMark, one ? "--" : "-");
}

void TavloLink::CreationFailed() {
  host_.dialogs.ShowMessageBox(std::string("Ошибка 23. Ошибка создания связи по ") +
                               LinkKindText(fields_.LinkKind));
}

// RS232L binds Tavlo232 once; later calls skip both branches and return Connected as it stands.
// RS485 calls Start every time, binds when unbound, then sends the address and handshake on each
// call.
bool TavloLink::OpenLink() {
  if (fields_.LinkKind == LinkKind::RS232L && !Bound(LinkKind::RS232L)) {
    tavlo232_.Start();
    if (!Bind(LinkKind::RS232L)) {
      CreationFailed();
      return fields_.Connected = false;
    }
    fields_.Connected = true;
  }
  if (fields_.LinkKind == LinkKind::RS485) {
    tavlo_.Start();
    if (!Bound(LinkKind::RS485)) {
      if (!Bind(LinkKind::RS485)) {
        CreationFailed();
        return fields_.Connected = false;
      }
      fields_.Connected = true;
    }
    // Can switch the kind: address text "0" sets DeviceAddress 0 and RS232L, answered below with
    // error 23 unless Tavlo232 is bound; the next OpenLink then takes the RS232L branch and binds
    // it. Refused text leaves the old address in use.
    ApplyDeviceAddress();
    if (fields_.LinkKind == LinkKind::RS232L) {
      // Address 0: the device is behind Tavlo232, bound by the next opening.
      if (!Bound(LinkKind::RS232L)) {
        CreationFailed();
        return fields_.Connected = false;
      }
      return fields_.Connected = true;
    }
    // A monitor gone since it was bound is a link that cannot be made.
    if (!SlaveAddress(tavloLink_.get(), fields_.DeviceAddress)) {
      CreationFailed();
      return fields_.Connected = false;
    }
    Invoke(tavloLink_.get());  // its result shows in the first read
    fields_.Connected = true;
  }
  return fields_.Connected;
}

void TavloLink::CloseLink() {
  if (fields_.LinkKind != LinkKind::RS485) return;
  Release(LinkKind::RS485);
  if (!tavlo_.Stop()) host_.dialogs.ShowMessageBox("Ошибка 23. Ошибка подключения к Tavlo");
}

bool TavloLink::ApplyDeviceAddress() {
  // Without an address source the text is empty and nothing is applied. Only RS485 takes text, so
  // once "0" has switched the kind to RS232L, later calls leave address 0 in place.
  const std::string text = addressText_ ? std::string(TrimSpaces(addressText_())) : std::string();
  if (text.empty() || fields_.LinkKind != LinkKind::RS485) return false;
  const auto a = WholeNumber(text);
  if (!a || *a < INT32_MIN || *a > INT32_MAX) {
    host_.dialogs.ShowMessageBox("Ошибка24: Неправильный адрес прибора");
    return false;
  }
  fields_.DeviceAddress = static_cast<int>(*a);
  fields_.LinkKind = fields_.DeviceAddress == 0 ? LinkKind::RS232L : LinkKind::RS485;
  SlaveAddress(For(fields_.LinkKind), fields_.DeviceAddress);
  return true;
}

// OpenLink runs under the requested kind; the previous kind comes back unless OpenLink moved it to
// another kind IsMonitorKind accepts, as address 0 does from RS485 to RS232L. OpenLink may show
// dialogs along the way.
bool TavloLink::SetMonitorAddress(LinkKind kind, int address) {
  if (!IsMonitorKind(kind)) return false;
  if (!Bound(kind)) {
    const LinkKind saved = fields_.LinkKind;
    fields_.LinkKind = kind;
    OpenLink();
    if (fields_.LinkKind == kind || !IsMonitorKind(fields_.LinkKind)) fields_.LinkKind = saved;
  }
  if (!Bound(kind)) return false;
  return SlaveAddress(For(kind), address);
}

// When the kind is RS485, CloseLink stops our own Tavlo before Start(true) asks for one showing
// its window, with 100 ms host-clock sleeps around it. Whatever the kind, Tavlo (not Tavlo232) is
// then bound and given the address.
void TavloLink::ConfigureMonitor() {
  CloseLink();
  host_.clock.SleepMs(100);
  if (fields_.LinkKind == LinkKind::RS485) tavlo_.Start(true);
  host_.clock.SleepMs(100);
  if (!Bound(LinkKind::RS485)) {
    if (!Bind(LinkKind::RS485)) {
      CreationFailed();
      fields_.Connected = false;
      return;
    }
    fields_.Connected = true;
  }
  ApplyDeviceAddress();
  if (!SlaveAddress(tavloLink_.get(), fields_.DeviceAddress)) {
    CreationFailed();
    fields_.Connected = false;
    return;
  }
  fields_.Connected = true;
}

ServiceEntry TavloLink::EnterServiceMode(uint8_t) {
  if (fields_.LinkKind == LinkKind::RS485) {
    Invoke(tavloLink_.get());
    fields_.Connected = true;
  } else if (fields_.LinkKind == LinkKind::RS232L) {
    Invoke(tavlo232Link_.get());
  }
  return ServiceEntry::NoResult;
}

void TavloLink::FinishServiceMode() { Finish(For(fields_.LinkKind)); }

bool TavloLink::ReadRTC(uint8_t* dest, int address, int count) {
  return ReadThrough(false, dest, 0, address, count);
}

bool TavloLink::ReadFLASH(uint8_t* dest, int sector, int address, int count) {
  // Once a failed read has set AbortCode, every later flash read fails at once without a call;
  // clock reads still go out.
  if (host_.AbortCode != AbortCode::None) return false;
  return ReadThrough(true, dest, sector, address, count);
}

bool TavloLink::ReadThrough(bool flash, uint8_t* dest, int sector, int address, int count) {
  if (!dest) return false;
  if (count == 0) count = 256;
  const std::string R = flash ? "ReadFLASH" : "ReadRTC";
  uint32_t r = 0;
  // Tavlo232 always gets slave address 0. Up to kTavlo232Retries retries follow, each after 550 ms
  // and a handshake whose result is ignored: five reads at most.
  if (fields_.LinkKind == LinkKind::RS232L) {
    Binding* b = tavlo232Link_.get();
    SlaveAddress(b, 0);
    r = Read(b, flash, sector, address, count, dest);
    for (int k = 1; r != 0 && k <= kTavlo232Retries; ++k) {
      host_.clock.SleepMs(550);
      Invoke(b);
      r = Read(b, flash, sector, address, count, dest);
    }
    if (r == 0) return true;
    host_.dialogs.ShowMessageBox(std::string(flash ? "Ошибка34" : "Ошибка41") +
                                 ": Ошибка передачи данных " + std::to_string(r));
    // A failed read stops the transfer as it does through Tavlo.
    host_.AbortCode = AbortCode::LinkFailed;
    return false;
  }

  Binding* b = tavloLink_.get();
  if (flash) {
    Show("читаю Sec:" + std::to_string(sector) + " loc:" + std::to_string(address) +
         " Cou:" + std::to_string(count) + Time());
  } else if (!fields_.Connected) {
    SlaveAddress(b, fields_.DeviceAddress);
    Invoke(b);
    fields_.Connected = true;
  }
  FlipActivity();
  r = Read(b, flash, sector, address, count, dest);
  const std::string restart = flash ? "Restart" : "RTC Restart";
  // Each retry ends service mode, waits 200 ms, resends the address and handshakes; a failed
  // handshake waits 500 ms, skips the read and leaves its value in r. e.g. read 65533, then
  // handshake 256, then handshake 0 with read 0 succeeds after two retries; at worst 12 reads and
  // 11 handshakes.
  for (int k = 1; r != 0 && k <= kTavloRetries; ++k) {
    Show(restart + Time());
    Finish(b);
    host_.clock.SleepMs(200);
    SlaveAddress(b, fields_.DeviceAddress);
    r = Invoke(b);
    Show(restart + " R=" + std::to_string(r) + " " + Time());
    if (r != 0) {
      host_.clock.SleepMs(500);
    } else {
      r = Read(b, flash, sector, address, count, dest);
      Show(R + " R=" + std::to_string(r) + " " + Time());
    }
  }
  if (r == 0) return true;
  host_.dialogs.ShowMessageBox(flash ? "Ошибка42: Ошибка передачи данных " + std::to_string(r) +
                                           ". Нет связи с прибором"
                                     : "Ошибка320: Ошибка передачи данных " + std::to_string(r) +
                                           ". Нет связи с прибором. Проверте настройки Tavlo");
  host_.AbortCode = AbortCode::LinkFailed;
  return false;
}

}  // namespace vorn
