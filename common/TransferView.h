#pragma once
// The transfer status window's named elements, as the link and acquisition
// code writes them. Texts are UTF-8.
#include <string>

namespace vorn {

enum class TransferLabel {
  StepText,      // beside "Текущее действие:"
  SpeedText,     // beside "Скорость:"
  ActivityMark,  // "-" / "--"
  Duration,      // "Длительность опроса: ..."
  // diagnostics (hidden until the diagnostics button is pressed)
  StepLabel,
  ErrorLabel,  // shown by its writer
  RestartLabel,
  SerialLabel,
  RetryLabel,
  StateLabel,
  RequestLabel,
  BufferState,  // "Очистка буфера" / "Чист"
  ModemResponse,
  // visible again: the device clock against the computer's, when checked
  ClockCheck,
};

enum class TransferList {
  EventLog,  // trace lines
  Out,       // outgoing bytes
  In,        // incoming bytes; also the difference list of the table writers
};

class TransferView {
 public:
  virtual ~TransferView() = default;
  virtual void SetText(TransferLabel label, const std::string& text) = 0;
  virtual std::string Text(TransferLabel label) const = 0;
  virtual void SetErrorLabelVisible(bool visible) = 0;
  virtual void AddLine(TransferList list, const std::string& line) = 0;
  virtual void ClearList(TransferList list) = 0;
  // Progress bar position and the percent text ("37%").
  virtual void SetProgress(int percent) = 0;
};

}  // namespace vorn
