#pragma once
// "Архив параметров": the device's parameter changes, rebuilt from its
// parameter-change table each time the window is shown.
#include <QDialog>
#include <filesystem>
#include <functional>

#include "common/UserDialogs.h"
#include "main/archive/ParamRecord.h"

class QPushButton;
class QTableWidget;

namespace vorn {

class TFArhParam : public QDialog {
  Q_OBJECT
 public:
  explicit TFArhParam(QWidget* parent = nullptr);

  // Where the current device's table is; asked at every activation.
  void SetTableSource(std::function<std::filesystem::path()> source) {
    source_ = std::move(source);
  }
  void SetDialogs(UserDialogs* dialogs) { dialogs_ = dialogs; }

  QTableWidget* Grid() const { return grid_; }
  QPushButton* CloseButton() const { return button1_; }

  // The list as a download decodes it, under the reading header.
  void ShowReadRows(const std::vector<ParamRow>& rows);

  // Handlers
  void FormActivate();
  void Button1Click();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void SetHeader(const std::array<std::string, 5>& header);
  void FillRows(const std::vector<std::array<std::string, 5>>& rows);

  std::function<std::filesystem::path()> source_;
  UserDialogs* dialogs_ = nullptr;
  QTableWidget* grid_;
  QPushButton* button1_;
};

}  // namespace vorn
