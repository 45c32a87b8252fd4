#pragma once
// The launcher's two dialogs of the system: the file-open dialog of the
// settings window and the message box. Tests put a scripted fake in place.
#include <optional>
#include <string>

class QWidget;

namespace vorn {

class LauncherDialogs {
 public:
  virtual ~LauncherDialogs() = default;
  // A file chosen in a file-open dialog without a filter that opens at
  // `start`; nothing when the user cancels.
  virtual std::optional<std::string> ChooseFile(QWidget* parent, const std::string& start) = 0;
  virtual void ShowMessage(QWidget* parent, const std::string& text) = 0;
};

class QtLauncherDialogs final : public LauncherDialogs {
 public:
  std::optional<std::string> ChooseFile(QWidget* parent, const std::string& start) override;
  void ShowMessage(QWidget* parent, const std::string& text) override;
};

}  // namespace vorn
