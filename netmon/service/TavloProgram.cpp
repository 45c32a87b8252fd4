/*
 * Parses the command line. Run then handles registration actions, refuses a second instance
 * (asking the running one to show its window when --config is given), takes the folder lock and
 * builds the backend. With a session bus, it publishes the service object, claims the bus name and
 * runs the event loop. The ShowRefusal, ShowRequested and Started hooks let the caller add a GUI.
 * Without a bus, polling still runs, with no automation service.
 */
#include "netmon/service/TavloProgram.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/FolderLock.h"
#include "netmon/core/TavloMonitor.h"

#include "netmon/service/TavloRegistration.h"
#include "netmon/service/TavloService.h"

namespace vorn {

namespace {

void PrintError(const QString& text) {
  std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

}  // namespace

// Arguments are trimmed and compared without case. A later action replaces an earlier one, and the
// first unknown argument stops parsing with Invalid. A trailing --home with no value is also
// Invalid. The --home= value keeps its original case.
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
    // Bad arguments exit with 2; every other failure below exits with 1.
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
  const bool haveBus = bus.isConnected() && bus.interface();
  auto refuse = [this](const QString& text) {
    PrintError(text);
    if (ShowRefusal) ShowRefusal(text);
    return 1;
  };
  // A second start is refused before it touches the port or the folder.
  if (haveBus && bus.interface()->isServiceRegistered(TavloRegistration::kServiceName).value()) {
    if (options.config) {
      // The running one shows its window instead.
      QDBusMessage show =
          QDBusMessage::createMethodCall(TavloRegistration::kServiceName, TavloService::kObjectPath,
                                         "org.vorn.Tavlo.Control", "Show");
      // Waits up to 10 s. Only a reply whose first argument is true counts as shown; anything else
      // falls through to the refusal.
      const QDBusMessage reply = bus.call(show, QDBus::Block, 10000);
      if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
          reply.arguments().first().toBool())
        return 0;
    }
    return refuse(kRefusal);
  }

  // The folder's one writer, with a bus or without.
  const std::string folder = netmon::ResolveMonitorHome(
      options.home.toStdString(), QCoreApplication::applicationFilePath().toStdString());
  std::error_code ec;
  // A directory that cannot be made is not reported here; the lock attempt then fails and says
  // why.
  std::filesystem::create_directories(folder, ec);
  FolderLock lock;
  const FolderLock::Attempt attempt = lock.TryAcquire(folder, kLockFile);
  if (attempt.result != FolderLock::Result::Taken) {
    return refuse(QString::fromStdString(FolderLock::FailureText(folder, attempt)));
  }

  std::unique_ptr<DirectIOBackend> core = backend(options);
  // Declared after core, so the service is destroyed before the backend it refers to.
  std::unique_ptr<TavloService> service;
  if (haveBus) {
    service = std::make_unique<TavloService>(*core, bus);
    // The object is there before the name: a client that waited for the name
    // (or was queued by activation) finds it at once.
    if (!service->Register()) {
      PrintError("Tavlo: объект /DirectIO уже зарегистрирован");
      return 1;
    }
    switch (ClaimName(bus, TavloRegistration::kServiceName)) {
      case Claim::Owned:
        break;
      case Claim::Taken:
        return refuse(kRefusal);
      case Claim::NoBus:
        PrintError("Tavlo: нет связи с сеансовой шиной D-Bus: " + bus.lastError().message());
        return 1;
    }
    QObject::connect(service.get(), &TavloService::QuitRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // Without a ShowRequested hook, the service's show request answers false.
    service->ShowWindow = [this] { return ShowRequested && ShowRequested(); };
  } else {
    // A server polling from a system unit: the data file is all it serves.
    PrintError("Tavlo: сеансовой шины D-Bus нет (" + bus.lastError().message() +
               "); опрос идёт без сервера автоматизации");
  }
  // Runs once everything is set up, just before the event loop starts.
  if (Started) Started(options);
  const int code = app.exec();
  // Releases the bus name only after the loop has ended, then returns the loop's exit code.
  if (service) bus.interface()->unregisterService(TavloRegistration::kServiceName);
  return code;
}

}  // namespace vorn
