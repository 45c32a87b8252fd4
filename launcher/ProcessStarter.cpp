/*
 * Copies a TLaunchCommand's program, arguments and working folder into a QProcess and starts it
 * detached, so it outlives the launcher.
 */
#include "launcher/ProcessStarter.h"

#include <QProcess>
#include <QStringList>

namespace vorn {

bool QtProcessStarter::StartDetached(const TLaunchCommand& command, std::string* error) {
  QProcess process;
  process.setProgram(QString::fromStdString(command.Program));
  QStringList args;
  for (const std::string& a : command.Arguments) args << QString::fromStdString(a);
  process.setArguments(args);
  process.setWorkingDirectory(QString::fromStdString(command.WorkingDir));
  if (process.startDetached()) return true;
  // The reason goes into *error only when a pointer was given.
  if (error) *error = process.errorString().toStdString();
  return false;
}

}  // namespace vorn
