#include "netmon/service/TavloProgram.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <cstdio>

#include "netmon/service/TavloRegistration.h"
#include "netmon/service/TavloService.h"

namespace vorn {

namespace {

void PrintError(const QString& text) {
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

}  // namespace

TavloCommandLine TavloProgram::Parse(const QStringList& arguments) {
  TavloCommandLine c;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString a = arguments[i].trimmed().toLower();
    if (a == "--regserver" || a == "/regserver") {
      c.action = TavloCommandLine::RegServer;
    } else if (a == "--unregserver" || a == "/unregserver") {
      c.action = TavloCommandLine::UnregServer;
    } else if (a == "--config" || a == "/config") {
      c.config = true;
    } else if (a == "--home" && i + 1 < arguments.size()) {
      c.home = arguments[++i];
    } else if (a.startsWith("--home=")) {
      c.home = arguments[i].trimmed().mid(7);
    } else {
      c.action = TavloCommandLine::Invalid;
      c.error = "Tavlo: неизвестный параметр " + arguments[i];
      return c;
    }
  }
  return c;
}

TavloProgram::Claim TavloProgram::ClaimName(QDBusConnection& connection, const QString& name) {
  if (!connection.isConnected() || !connection.interface()) return Claim::NoBus;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> r =
      connection.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
  if (!r.isValid()) return Claim::NoBus;
  return r.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::Owned : Claim::Taken;
}

int TavloProgram::Run(QCoreApplication& app, const TavloCommandLine& options,
                      const BackendFactory& backend) {
  if (options.action == TavloCommandLine::Invalid) {
    PrintError(options.error);
    return 2;
  }
  TavloRegistration registration(TavloRegistration::UserPaths());
  std::string error;
  if (options.action == TavloCommandLine::RegServer) {
    const std::string exe =
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toStdString();
    if (registration.Register(exe, &error)) return 0;
    PrintError(QString::fromStdString(error));
    return 1;
  }
  if (options.action == TavloCommandLine::UnregServer) {
    if (registration.Unregister(&error)) return 0;
    PrintError(QString::fromStdString(error));
    return 1;
  }

  QDBusConnection bus = QDBusConnection::sessionBus();
  auto refuse = [this] {
    PrintError(kRefusal);
    if (ShowRefusal) ShowRefusal(kRefusal);
    return 1;
  };
  if (!bus.isConnected() || !bus.interface()) {
    PrintError("Tavlo: нет связи с сеансовой шиной D-Bus: " + bus.lastError().message());
    return 1;
  }
  // A second start is refused before it touches the port.
  if (bus.interface()->isServiceRegistered(TavloRegistration::kServiceName).value()) {
    return refuse();
  }
  std::unique_ptr<DirectIOBackend> core = backend(options);
  TavloService service(*core, bus);
  // The object is there before the name: a client that waited for the name
  // (or was queued by activation) finds it at once.
  if (!service.Register()) {
    PrintError("Tavlo: объект /DirectIO уже зарегистрирован");
    return 1;
  }
  switch (ClaimName(bus, TavloRegistration::kServiceName)) {
    case Claim::Owned:
      break;
    case Claim::Taken:
      return refuse();
    case Claim::NoBus:
      PrintError("Tavlo: нет связи с сеансовой шиной D-Bus: " + bus.lastError().message());
      return 1;
  }
  QObject::connect(&service, &TavloService::QuitRequested, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (Started) Started(options);
  const int code = app.exec();
  bus.interface()->unregisterService(TavloRegistration::kServiceName);
  return code;
}

}  // namespace vorn
