#pragma once
// SIGTERM and SIGINT end the event loop the ordinary way (exit status 0):
// the cycle under way finishes, the port is released and the data file is
// left whole by its owners, as with "Завершить".
#include <QObject>

class QCoreApplication;
class QSocketNotifier;

namespace vorn {

class QuitOnSignals final : public QObject {
 public:
  explicit QuitOnSignals(QCoreApplication& app);
  ~QuitOnSignals() override;

 private:
  static void Handler(int signal);

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace vorn
