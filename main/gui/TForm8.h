#pragma once
// "Список приборов": the device registry in a grid, searched by serial,
// rows deleted, a device selected for viewing its archives without a
// connection. The main window shows it modally and connects its signals:
// the status text, the telephone/address of the selected device (for the
// connection window) and the automatic connection at creation.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "common/Host.h"
#include "main/archive/DeviceRegistry.h"
#include "main/archive/DeviceSnapshot.h"
#include "main/session/DeviceSession.h"
#include "main/shell/TIniRecord.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace vorn {

class TForm8 : public QDialog {
  Q_OBJECT
 public:
  // Results of the modal window.
  static constexpr int kOk = 1;
  static constexpr int kNo = 7;
  // Grid columns in order; IDENT is hidden.
  enum Column { ColId, ColSerial, ColIdent, ColOwner, ColUs, ColStart, ColPo, ColData, ColTelefon };
  static constexpr int kColumns = 9;

  explicit TForm8(DeviceSession& session, QWidget* parent = nullptr);

  // "Вы уверенны ?" before a row is deleted; true to delete. A warning box
  // with OK and Cancel unless a test puts its own answer here.
  std::function<bool()> ConfirmDelete;

  // The registry as the window uses it (DevDir of the settings record).
  DeviceRegistry Registry() const;
  const std::vector<RegistryRow>& Rows() const { return rows_; }
  // Row of the grid's current line; -1 when none.
  int CurrentIndex() const;
  void SetCurrentIndex(int index);

  // Shows the window modally: kOk when a device was selected, else kNo.
  int Execute();
  // Every way of closing writes a row being corrected first.
  void done(int r) override;

  // Operations
  // Rereads the registry into the grid and moves to LastSerial.
  void RefreshList();
  // The current row becomes the current device; 1 when its saved settings
  // were found, else 0.
  DeviceChoice SelectDevice();
  // Makes `serial` the current device (the connection window's "Прибор"
  // lists): moves to its row and selects it.
  DeviceChoice SelectSerial(const std::string& serial);
  // Writes the description of the current device to the status bar.
  void WriteStatusText();

  // Handlers
  void FormCreate();
  void FormShow();
  void Button1Click();  // "Выбрать прибор"
  void Button2Click();  // "Отмена"
  void Button3Click();  // "Удалить прибор"
  void Button4Click();  // "Поиск"
  void DBGrid1CellClick();
  void DBGrid1DblClick();
  // The navigator's edit and cancel: owner, object and telephone/address
  // of a row are corrected in the grid; the row is written when another
  // row becomes current, a device is chosen or the window closes.
  void EditClick();
  void CancelClick();
  // Writes the row being corrected; false when the registry refused it.
  bool Post();
  // The columns a user may correct.
  static bool Editable(int column);

  QTableWidget* Grid() const { return grid_; }
  QLineEdit* LocationEdit() const { return location_; }
  QLineEdit* SearchEdit() const { return search_; }
  QPushButton* SelectButton() const { return button1_; }
  QPushButton* CancelButton() const { return button2_; }
  QPushButton* DeleteButton() const { return button3_; }
  QPushButton* SearchButton() const { return button4_; }
  QToolButton* EditButton() const { return edit_; }
  QToolButton* CancelEditButton() const { return cancel_; }

 signals:
  // The status bar text of the main window.
  void StatusTextChanged(const QString& text);
  // The "telefon" of the selected device, for the connection window's
  // telephone and address fields.
  void TelefonChosen(const QString& telefon);
  // The main window's "Подключиться" (AutoConnect at creation).
  void ConnectRequested();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void FillGrid();
  void SetColumnWidths();
  void ShowMessage(const std::string& text);
  void CopyTelefon();
  void ShowRow(int row);

  DeviceSession& session_;
  TIniRecord& ini_;
  Host& host_;
  CurrentDevice& current_;
  const DeviceSnapshot& device_;
  std::vector<RegistryRow> rows_;
  bool listOpen_ = false;

  QLineEdit* location_;
  QLineEdit* search_;
  QTableWidget* grid_;
  QPushButton* button1_;
  QPushButton* button2_;
  QPushButton* button3_;
  QPushButton* button4_;
  QToolButton* first_;
  QToolButton* prior_;
  QToolButton* next_;
  QToolButton* last_;
  QToolButton* edit_;
  QToolButton* cancel_;
  QToolButton* refresh_;
  int pendingRow_ = -1;  // a row with corrections not written yet
  bool filling_ = false;
};

}  // namespace vorn
