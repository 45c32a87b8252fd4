#pragma once
// The settings history window: what changed in a device's settings between
// the dated copies of a period, with the intervention history of the same
// days, and the evidence bundle of that period.
#include <QWidget>
#include <functional>
#include <string>

#include "common/DateTime.h"

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class TFSettingsHistory : public QWidget {
  Q_OBJECT
 public:
  explicit TFSettingsHistory(QWidget* parent = nullptr);

  // The device and period to show; fills the text at once.
  void ShowDevice(const std::string& devDir, const std::string& dataDir, const std::string& serial,
                  TDateTime from, TDateTime to);

  // Where the bundle goes and which key signs it; empty answers cancel the
  // bundle / leave it unsigned. Default: file dialogs.
  std::function<std::string()> askBundlePath;
  std::function<std::string()> askSigningKey;

  QPlainTextEdit* Text() const { return text_; }
  QLabel* ResultLabel() const { return result_; }
  QDateEdit* FromEdit() const { return fromEdit_; }
  QDateEdit* ToEdit() const { return toEdit_; }

  // Handlers
  void ShowClick();    // "Показать"
  void BundleClick();  // "Пакет данных..."

 private:
  std::string devDir_, dataDir_, serial_;
  QLabel* deviceLabel_ = nullptr;
  QDateEdit* fromEdit_ = nullptr;
  QDateEdit* toEdit_ = nullptr;
  QPushButton* showButton_ = nullptr;
  QPushButton* bundleButton_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QLabel* result_ = nullptr;
};

}  // namespace vorn
