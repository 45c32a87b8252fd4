#pragma once
// Test support: a TavloService on its own bus connection and thread, owning
// a bus name, so that clients in the test's thread can make blocking calls.
// Tests only; it needs a session bus (dbus-run-session).
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QThread>
#include <atomic>

#include "netmon/service/TavloProgram.h"
#include "netmon/service/TavloService.h"

namespace vorn {

class TavloTestServer {
 public:
  explicit TavloTestServer(DirectIOBackend& backend, QString busName = "org.vorn.Tavlo")
      : busName_(std::move(busName)), connName_("tavlo-test-server-" + busName_) {
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
    QMetaObject::invokeMethod(
        context_,
        [&] {
          QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connName_);
          service_ = new TavloService(backend, c);
          registered_ = service_->Register();
          owned_ = TavloProgram::ClaimName(c, busName_) == TavloProgram::Claim::Owned;
          QObject::connect(service_, &TavloService::QuitRequested, [this] { ++quits; });
        },
        Qt::BlockingQueuedConnection);
  }
  ~TavloTestServer() { Stop(); }

  // Gives the name up and leaves the bus.
  void Stop() {
    if (!context_) return;
    QMetaObject::invokeMethod(
        context_,
        [&] {
          delete service_;
          QDBusConnection c(connName_);
          if (owned_) c.interface()->unregisterService(busName_);
          QDBusConnection::disconnectFromBus(connName_);
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete context_;
    context_ = nullptr;
  }

  bool Ready() const { return registered_ && owned_; }
  // Runs f on the service's thread and waits for it.
  template <class F>
  void OnServiceThread(F f) {
    QMetaObject::invokeMethod(
        context_, [&] { f(*service_); }, Qt::BlockingQueuedConnection);
  }

  std::atomic<int> quits{0};

 private:
  QString busName_;
  QString connName_;
  QThread thread_;
  QObject* context_ = nullptr;
  TavloService* service_ = nullptr;
  bool registered_ = false;
  bool owned_ = false;
};

}  // namespace vorn
