#pragma once
// The start of the network monitor program: its switches, the single
// instance, self-registration, and serving /DirectIO with the monitor
// core's backend until Quit. One monitor per folder: it holds a lock file
// there for its whole run ("Tavlo.lock"); with a session bus it also owns
// org.vorn.Tavlo, one per bus. Without a bus it polls and writes its data
// file all the same, with no automation object.
//
//   TavloProgram program;
//   return program.Run(app, TavloProgram::Parse(app.arguments()), makeBackend);
#include <QCoreApplication>
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "netmon/core/DirectIOBackend.h"

namespace vorn {

struct TavloCommandLine {
  enum Action { Serve, RegServer, UnregServer, Invalid };
  Action action = Serve;
  bool config = false;  // show the main window
  QString home;         // the monitor's folder (its files, TavloData.list)
  QString error;        // for Invalid
};

class TavloProgram {
 public:
  static constexpr const char* kRefusal =
      "Tavlo.exe уже исполняется, невозможно запустить программу повторно";
  static constexpr const char* kLockFile = "Tavlo.lock";

  enum class Claim { Owned, Taken, NoBus };

  using BackendFactory =
      std::function<std::unique_ptr<DirectIOBackend>(const TavloCommandLine& options)>;

  // Arguments after the program name; "--regserver", "--unregserver" and
  // "--config" are also taken in the old "/REGSERVER" form, in any case.
  static TavloCommandLine Parse(const QStringList& arguments);
  // Owns `name` on the connection unless another process does.
  static Claim ClaimName(QDBusConnection& connection, const QString& name);

  // Shows the refusal in a window when the program has one.
  std::function<void(const QString& text)> ShowRefusal;
  // Makes the windows once serving has begun.
  std::function<void(const TavloCommandLine& options)> Started;
  // A second start with "--config" asked for the main window: true when
  // it is shown (false for a monitor without windows).
  std::function<bool()> ShowRequested;

  // The program's exit code.
  int Run(QCoreApplication& app, const TavloCommandLine& options, const BackendFactory& backend);
};

}  // namespace vorn
