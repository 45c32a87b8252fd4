#pragma once
// The device grid of the list and search windows: the header, the column
// hints and the double-click commands (settings text, polled flag, monitor
// timeout) on the monitor's in-memory device list. A row may show a node
// without a device; such rows ignore double clicks.
#include <QTableWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netmon/core/TavloMonitor.h"

namespace vorn::netmon {

class TDeviceGrid : public QTableWidget {
  Q_OBJECT

 public:
  explicit TDeviceGrid(TavloMonitor& monitor, QWidget* parent = nullptr);

  // One row per entry of the in-memory list.
  void ShowDevices();
  // `rows` empty rows, none bound to a device.
  void ClearRows(int rows);
  // Row `row` shows `cells`; `device` is the list index behind it or -1.
  void SetRow(int row, const std::array<std::string, 6>& cells, int device);
  void SetCell(int row, int column, const std::string& text);
  int DeviceOfRow(int row) const;

  // Grid rows from 0 (the header is not a row here).
  void CellDoubleClick(int row, int column);
  // While a search uses the line, double clicks do nothing.
  void SetBusy(bool busy) { busy_ = busy; }

  // Modal questions and messages; the defaults use Qt's standard dialogs.
  std::function<std::optional<QString>(const QString& caption, const QString& prompt,
                                       const QString& value)>
      AskText;
  std::function<void(const QString& text)> ShowError;
  std::function<void(const QString& text)> ShowSettings;
  // A device whose flash holds no description: said instead of a blank window.
  std::function<void(const QString& text)> ShowNote;

 private:
  TavloMonitor& monitor_;
  std::vector<int> rowDevice_;
  bool busy_ = false;
};

}  // namespace vorn::netmon
