#pragma once
// "Список опрашиваемых приборов": the device registry beside the polling
// list; edits the list, stores it in the device directory and runs the
// polling loops, each poll being the main window's "Скачать". Created once
// and kept, so the rows' poll statuses outlive closing the window.
#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "main/archive/DeviceRegistry.h"
#include "main/session/DeviceSession.h"
#include "main/session/PollingLines.h"
#include "main/session/PollingList.h"
#include "main/session/PollingRun.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace vorn {

class TFEditDataListInterr;

class TFListInterrogation : public QDialog {
  Q_OBJECT
 public:
  // Polling grid columns.
  enum Column { ColNumber, ColSerial, ColStatus, ColObject, ColPhone, ColFlag, ColDate, ColLine };
  static constexpr int kColumns = 8;
  // Registry table columns.
  enum RegistryColumn { RegId, RegSerial, RegIdent, RegUs, RegTelefon, RegStart, RegPo, RegData };
  static constexpr int kRegistryColumns = 8;

  // `request` is the connection window's number fields: a modem poll puts
  // the entry's number there for the dialler.
  TFListInterrogation(DeviceSession& session, RegisterRequest& request, QWidget* parent = nullptr);
  ~TFListInterrogation() override;

  // The main window's "Скачать"; a poll runs it and judges AbortCode.
  std::function<DownloadOutcome()> Download;
  // The link type chosen in the connection window: 1 cable, 2 modem,
  // 3 RS-485. Without it, the settings record's.
  std::function<int()> ConnectionType;
  // One input box of "Добавить": the answer to `prompt`, `proposed` when
  // the box is cancelled (an input box gives its proposal back).
  std::function<std::string(const std::string& caption, const std::string& prompt,
                            const std::string& proposed)>
      AskText;
  // The transfer window stays usable under this modal window during a
  // poll, for its "Прервать связь".
  void SetTransferWindow(QWidget* window) { transfer_ = window; }

  // Loads the registry and the list, then shows the window maximised and
  // modally.
  int Execute();

  PollingList& List() { return list_; }
  const PollingRun& Polling() const { return run_; }
  // The row the user selected last; 0 before any.
  int Selected() const { return selected_; }
  TFEditDataListInterr* EditWindow() const { return edit_; }

  // Handlers
  void FormShow();
  void AddFromRegistryClick();  // "Добавить в список"
  void AddClick();              // "Добавить"
  void MoveUpClick();
  void MoveDownClick();
  void DeleteClick();
  void EditClick();         // "Изменить"
  void ClearStatusClick();  // "Очистить состояние"
  void ApplyClick();        // "Применить"
  void OkClick();           // "ОК"
  void CancelClick();       // "Отмена"
  void PollClick(PollMode mode);
  void StopClick();  // "преравать"
  // One row per entry up to the end of the list; each row keeps its status.
  void Rebuild();

  static constexpr const char* kSamplePhone = "84951234567";

  QTableWidget* RegistryGrid() const { return registry_; }
  QTableWidget* Grid() const { return grid_; }
  QLabel* StatusLine() const { return status_; }
  QToolButton* AddFromRegistryButton() const { return addFromRegistry_; }
  QToolButton* MoveUpButton() const { return moveUp_; }
  QToolButton* MoveDownButton() const { return moveDown_; }
  QToolButton* AddButton() const { return add_; }
  QToolButton* DeleteButton() const { return delete_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* EditButton() const { return editButton_; }
  QPushButton* ClearStatusButton() const { return clearStatus_; }
  QPushButton* PollButton(PollMode mode) const;
  QPushButton* StopButton() const { return stop_; }
  // "Линии опроса": the ports a modem poll uses at once ("COM1,COM2" or
  // device paths); one port or none polls over the connection window's.
  QLineEdit* LinesEdit() const { return lines_; }
  // The ports named there, each once, in order.
  std::vector<std::string> PollLines() const;
  // The line that served entry n in the last run over several lines.
  std::string LineOf(int n) const;

 protected:
  void reject() override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  std::filesystem::path ListFile() const;
  void ShowMessage(const std::string& text);
  void FillRegistry();
  void ShowRow(int n);
  void ShowEntry(int n, const PollingEntry& e);
  void FitColumns();
  void SelectionChanged();
  void SetRunning(bool running);
  void BoundCommandWidths(bool oneLine);
  std::string Ask(const std::string& prompt, const std::string& proposed);
  void PollOverLines(PollMode mode, const std::vector<std::string>& ports);

  Host& host_;
  TIniRecord& ini_;
  std::string programDir_;
  PollingList list_;
  PollingRun run_;
  std::vector<RegistryRow> rows_;
  bool registryOpen_ = false;
  int selected_ = 0;
  QWidget* transfer_ = nullptr;
  TFEditDataListInterr* edit_;

  QTableWidget* registry_;
  QToolButton* addFromRegistry_;
  QTableWidget* grid_;
  QToolButton* moveUp_;
  QToolButton* moveDown_;
  QToolButton* add_;
  QToolButton* delete_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* apply_;
  QPushButton* editButton_;
  QPushButton* clearStatus_;
  QPushButton* fromStart_;
  QPushButton* fromSelected_;
  QPushButton* selectedOnly_;
  QPushButton* stop_;
  QLineEdit* lines_;
  std::array<std::string, PollingList::kCapacity> lineOf_{};
  PollingLines* linesRun_ = nullptr;  // while a run over several lines goes on
  QLabel* status_;
  QBoxLayout* bottom_;
  QHBoxLayout* listCommands_;
  QHBoxLayout* pollCommands_;
};

}  // namespace vorn
