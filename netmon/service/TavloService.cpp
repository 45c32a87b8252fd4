#include "netmon/service/TavloService.h"

#include <QDBusServiceWatcher>
#include <algorithm>
#include <vector>

#include "netmon/service/tavlo_adaptor.h"

namespace vorn {

namespace {
// Modbus slave addresses; anything else never reaches the line.
constexpr int kMinSlave = 1;
constexpr int kMaxSlave = 247;
}  // namespace

TavloService::TavloService(DirectIOBackend& backend, QDBusConnection connection, QObject* parent)
    : QObject(parent),
      backend_(backend),
      connection_(std::move(connection)),
      watcher_(new QDBusServiceWatcher(this)) {
  new IDirectIOAdaptor(this);
  new IBrowseDevicesAdaptor(this);
  new ControlAdaptor(this);
  watcher_->setConnection(connection_);
  watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &TavloService::ClientLeft);
  // A client is alive while it is on the bus with an address named.
  backend_.WatchClients([this] { return !addresses_.isEmpty(); });
}

TavloService::~TavloService() {
  backend_.WatchClients(nullptr);
  if (registered_) connection_.unregisterObject(kObjectPath);
}

bool TavloService::Register() {
  registered_ = connection_.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors);
  return registered_;
}

QString TavloService::Caller() {
  // Direct calls (tests of the object itself) share one anonymous client.
  return calledFromDBus() ? message().service() : QString();
}

void TavloService::Watch(const QString& client) {
  if (!client.isEmpty() && !watcher_->watchedServices().contains(client)) {
    watcher_->addWatchedService(client);
  }
}

void TavloService::ClientLeft(const QString& client) {
  watcher_->removeWatchedService(client);
  addresses_.remove(client);
  if (!holder_.isEmpty() && holder_ == client) {
    holder_.clear();
    backend_.ClientGone();
  }
}

void TavloService::mSlaveAddress(int ASlaveAddr) {
  const QString client = Caller();
  addresses_[client] = ASlaveAddr;
  Watch(client);
}

ushort TavloService::mInvokeSysMode() {
  const QString client = Caller();
  const int address = addresses_.value(client, 0);
  if (address < kMinSlave || address > kMaxSlave) {
    holder_.clear();
    backend_.CallRefused(true);
    return kBadCount;
  }
  const ushort r = backend_.InvokeSysMode(address);
  // The flags are shared by every client: the last handshake wins, and a
  // failed one gives the port back to polling.
  holder_ = r == 0 ? client : QString();
  return r;
}

ushort TavloService::Read(bool flash, int sector, int address, int count, const QByteArray& in,
                          QByteArray& out) {
  out = in;
  if (count < 1 || count > (flash ? kFlashCountMax : kRtcCountMax)) {
    holder_.clear();
    backend_.CallRefused(!flash);
    return kBadCount;
  }
  std::vector<uint8_t> bytes;
  const ushort r = flash ? backend_.ReadFlash(sector, address, count, bytes)
                         : backend_.ReadRtc(address, count, bytes);
  if (r != 0) {
    // A failed read gives the port back to polling.
    holder_.clear();
    return r;
  }
  // The buffer grows to the count; bytes beyond what was read stay.
  const int n = std::min<int>(count, static_cast<int>(bytes.size()));
  if (out.size() < count) out.resize(count);
  std::copy_n(bytes.begin(), n, out.begin());
  return r;
}

ushort TavloService::mReadFLASH(int ASector, int AAddress, int ACount, const QByteArray& ABuffer,
                                QByteArray& ABufferOut) {
  return Read(true, ASector, AAddress, ACount, ABuffer, ABufferOut);
}

ushort TavloService::mReadRTC(int AAddress, int ACount, const QByteArray& ABuffer,
                              QByteArray& ABufferOut) {
  return Read(false, 0, AAddress, ACount, ABuffer, ABufferOut);
}

void TavloService::mFinishSysMode() {
  holder_.clear();
  backend_.FinishSysMode();
}

int TavloService::mEnumDevices(QStringList& devices) {
  devices.clear();
  std::vector<std::string> list;
  const int32_t r = backend_.EnumDevices(list);
  if (r == 0 && list.empty()) return kSFalse;
  if (r != 0) return r == kSFalse ? kSFalse : kEFail;
  for (const std::string& s : list) devices << QString::fromStdString(s);
  return 0;
}

int TavloService::mCurrentsDir(QString& elt) {
  elt = QString::fromStdString(backend_.CurrentsDir());
  return 0;
}

void TavloService::Quit() { emit QuitRequested(); }

bool TavloService::Show() { return ShowWindow && ShowWindow(); }

}  // namespace vorn
