#pragma once
// The network monitor's automation object on D-Bus: /DirectIO with the
// interfaces org.vorn.Tavlo.IDirectIO, org.vorn.Tavlo.IBrowseDevices and
// org.vorn.Tavlo.Control (adaptors generated from org.vorn.Tavlo.xml). Each
// client keeps its own slave address, keyed by its unique bus name (a COM
// client had its own object). The work is done by the DirectIOBackend.
//
//   TavloService service(backend, QDBusConnection::sessionBus());
//   if (!service.Register()) ...;   // object path taken
//   QObject::connect(&service, &TavloService::QuitRequested, &app, &QCoreApplication::quit);
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "netmon/core/DirectIOBackend.h"

class QDBusServiceWatcher;

namespace vorn {

class TavloService : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  static constexpr const char* kObjectPath = "/DirectIO";
  // Result of a read with a count out of range.
  static constexpr ushort kBadCount = 65535;
  static constexpr int kFlashCountMax = 4096;
  static constexpr int kRtcCountMax = 244;
  static constexpr int kSFalse = 1;
  static constexpr int kEFail = static_cast<int>(0x80004005u);

  TavloService(DirectIOBackend& backend, QDBusConnection connection, QObject* parent = nullptr);
  ~TavloService() override;

  // Registers /DirectIO on the connection; false when the path is taken.
  bool Register();

  // The address a client named last (0 for one that never did).
  int SlaveAddressOf(const QString& client) const { return addresses_.value(client, 0); }
  // The client whose handshake holds the device, or empty.
  const QString& Holder() const { return holder_; }

 public slots:
  // org.vorn.Tavlo.IDirectIO
  void mSlaveAddress(int ASlaveAddr);
  ushort mInvokeSysMode();
  ushort mReadFLASH(int ASector, int AAddress, int ACount, const QByteArray& ABuffer,
                    QByteArray& ABufferOut);
  ushort mReadRTC(int AAddress, int ACount, const QByteArray& ABuffer, QByteArray& ABufferOut);
  void mFinishSysMode();
  // org.vorn.Tavlo.IBrowseDevices
  int mEnumDevices(QStringList& devices);
  int mCurrentsDir(QString& elt);
  // org.vorn.Tavlo.Control
  void Quit();
  bool Show();

 signals:
  void QuitRequested();

 public:
  // Brings the main window up; false (or unset) when there is none.
  std::function<bool()> ShowWindow;

 private:
  QString Caller();
  void Watch(const QString& client);
  void ClientLeft(const QString& client);
  ushort Read(bool flash, int sector, int address, int count, const QByteArray& in,
              QByteArray& out);

  DirectIOBackend& backend_;
  QDBusConnection connection_;
  QDBusServiceWatcher* watcher_;
  QHash<QString, int> addresses_;
  QString holder_;
  bool registered_ = false;
};

}  // namespace vorn
