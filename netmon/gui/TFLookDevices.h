#pragma once
// "Поиск приборов ВОРН-2": reads the settings image of every found node and
// builds the monitor's in-memory device list from the answering devices;
// "Сохранить список" writes it. Starts by itself shortly after it is shown.
#include <QDialog>
#include <cstdint>
#include <vector>

class QLabel;
class QPushButton;

namespace vorn::netmon {

class TavloMonitor;
class TDeviceGrid;

class TFLookDevices : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kStartDelayMs = 200;

  explicit TFLookDevices(TavloMonitor& monitor, QWidget* parent = nullptr);

  void SetNodes(std::vector<uint8_t> nodes) { nodes_ = std::move(nodes); }
  // "Начать опрос": one flash block per step, events let through between.
  void StartPollClick();
  void SaveListClick();
  void StopClick();
  void CloseClick();

  bool Searching() const { return searching_; }
  TDeviceGrid* Grid() const { return grid_; }
  QLabel* AskedLabel() const { return asked_; }
  QLabel* FoundLabel() const { return found_; }
  QPushButton* StartButton() const { return start_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* StopButton() const { return stop_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TavloMonitor& monitor_;
  std::vector<uint8_t> nodes_;
  bool stopRequested_ = false;
  bool searching_ = false;
  TDeviceGrid* grid_;
  QLabel* asked_;
  QLabel* found_;
  QPushButton* start_;
  QPushButton* save_;
  QPushButton* stop_;
  QPushButton* close_;
};

}  // namespace vorn::netmon
