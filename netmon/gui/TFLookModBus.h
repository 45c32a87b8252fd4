#pragma once
// "Поиск узлов сети": probes every network address and keeps those that
// answered. Finishing (or "OK") closes the window with the OK result, after
// which the device search takes the found nodes.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace vorn::netmon {

class TavloMonitor;

class TFLookModBus : public QDialog {
  Q_OBJECT

 public:
  explicit TFLookModBus(TavloMonitor& monitor, QWidget* parent = nullptr);

  // "Начать поиск": one probe per step, events let through between steps.
  void StartSearchClick();
  void StopClick();
  void OkClick();
  void CancelClick();

  const std::vector<uint8_t>& Nodes() const { return nodes_; }
  bool Searching() const { return searching_; }
  QLabel* NodeLabel() const { return node_; }
  QLabel* FoundLabel() const { return found_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // A port that cannot be set up; the default is a message box.
  std::function<void(const QString& text)> ShowError;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetWaitCursor(bool on);

  TavloMonitor& monitor_;
  std::vector<uint8_t> nodes_;
  bool stopRequested_ = false;
  bool searching_ = false;
  QLabel* node_;
  QLabel* found_;
  QPushButton* start_;
  QPushButton* stop_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace vorn::netmon
