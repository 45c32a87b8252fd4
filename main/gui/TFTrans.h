#pragma once
// "Окно статуса передачи данных": progress, current step and speed of a
// device transfer, the stop button, and a hidden diagnostics view that the
// protocol code fills.
#include <QWidget>
#include <cstdint>
#include <map>

#include "common/Clock.h"
#include "common/Host.h"
#include "common/TransferView.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vorn {

class TFTrans : public QWidget, public TransferView {
  Q_OBJECT
 public:
  // Lines a trace list keeps at most; its writers clear it much earlier.
  static constexpr int kMaxListLines = 5000;

  explicit TFTrans(Clock& clock = SystemClock::Instance(), QWidget* parent = nullptr);

  // The transfer whose AbortCode the stop paths set.
  void SetHost(Host* host) { host_ = host; }

  // TransferView
  void SetText(TransferLabel label, const std::string& text) override;
  std::string Text(TransferLabel label) const override;
  void SetErrorLabelVisible(bool visible) override;
  void AddLine(TransferList list, const std::string& line) override;
  void ClearList(TransferList list) override;
  void SetProgress(int percent) override;

  // When the window was last shown, for the duration text and the
  // five-minute question.
  TDateTime PollStartTime() const { return pollStartTime_; }
  int64_t PollStartMonotonicMs() const { return pollStartMs_; }

  int Progress() const;
  QString PercentText() const;
  int LineCount(TransferList list) const;
  bool DiagnosticsShown() const { return diagnosticsShown_; }

  // Handlers
  void FormShow();
  void AbortButtonClick();
  void DiagnosticsButtonClick();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QLabel* AddLabel(const char* name, const QString& text, int x, int y, int w, int h = 18);
  QListWidget* List(TransferList list) const;
  void SetDiagnosticsVisible(bool visible);
  // The empty bar of a new window or transfer, "0%" beside it.
  void ResetProgress();

  Clock& clock_;
  Host* host_ = nullptr;
  TDateTime pollStartTime_ = 0;
  int64_t pollStartMs_ = 0;
  bool diagnosticsShown_ = false;

  QLabel* stepText_;
  QLabel* speedText_;
  QProgressBar* bar_;
  QLabel* percentText_;
  QLabel* activityMark_;
  QLabel* duration_;
  QPushButton* abortButton_;
  QPushButton* diagnosticsButton_;
  std::map<TransferLabel, QLabel*> labels_;
  QPlainTextEdit* modemResponse_;
  QListWidget* eventLog_;
  QListWidget* outList_;
  QListWidget* inList_;
  QList<QWidget*> diagnostics_;
};

}  // namespace vorn
