#pragma once
// "Настройки ": how the program reaches a device. The serial port and its
// binding to a device on this machine, the link type, the response timeout,
// which archives to download and how deep, the modem's dialling rules, the
// device's network address and the directory of the device registry. Apply
// stores them in the settings record and takes the link down or up as the
// link type requires; Cancel throws unapplied edits away. It also offers the
// two link tests and the clock write.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "common/Host.h"
#include "main/archive/CurrentDevice.h"
#include "main/archive/DeviceRegistry.h"
#include "main/link/DirectLink.h"
#include "main/session/ConnectionSettings.h"
#include "main/session/DeviceSession.h"
#include "main/shell/ConnectionForm.h"
#include "main/shell/TIniRecord.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vorn {

class TForm9;

class TForm7 : public QDialog {
  Q_OBJECT
 public:
  // Response timeouts the window accepts, in ticks.
  static constexpr int kMinTimeout = 1;
  static constexpr int kMaxTimeout = 1000;
  enum Page { PageArchives, PageModem, PageRS485, PageProgram };

  // `directoryWindow` is the program's directory window; without one the
  // window makes its own.
  TForm7(DeviceSession& session, TForm9* directoryWindow = nullptr, QWidget* parent = nullptr);
  // The session dials from this window's fields while it exists.
  ~TForm7() override;

  // What the registry asks to remember with a device: the telephone and
  // address boxes and their fields. The registry unchecks a box it used;
  // the window shows that the next time it opens.
  RegisterRequest& Request() { return request_; }

  // The network monitor's address operation ("Установить" and the RS485
  // page's "Изменить"): sends the address to the monitor of the kind,
  // starting it when needed; false on failure. "Установить" is shown only
  // once a monitor is there.
  void SetMonitorAddress(std::function<bool(LinkKind kind, int address)> f);

  // Link kind implied by the last link-type choice (RS232, RS232M, RS485),
  // or the link kind when the window was shown.
  LinkKind PendingKind = LinkKind::RS232;

  // Shows the window modally; QDialog::Accepted after "Применить".
  int Execute();

  // Handlers and entry points
  void FormCreate();  // also "Отмена" before closing
  void FormShow();
  void LinkTypeClick();              // any of the three link-type buttons
  void ApplyClick();                 // "Применить"
  void CancelClick();                // "Отмена"
  void DeviceListChange(Page page);  // a serial chosen in a "Прибор" list
  void ChangeClick(Page page);       // "Изменить"
  void SetAddressClick();            // "Установить"
  void ChooseRegistryClick();        // "Выбор"
  void PortGroupDblClick();          // writes the device clock
  void Test1Click();                 // "Тест связи 1"
  void Test2Click();                 // "Тест связи 2"
  void ProgramModemClick();          // "Запрограммировать"
  // "Управление программой Tavlo" (RS485 page)
  void ConfigureTavloClick();  // "Настроить"
  void RestartTavloClick();    // "Перезагрузить"
  void UnloadTavloClick();     // "Выгрузить"
  void LoadTavloClick();       // "Загрузить"
  // The registry's "telefon" of the selected device into the telephone and
  // address fields (the device list sends it).
  void SetPhoneAndAddress(const QString& telefon);

  // The link type of the chosen button: 1 cable, 2 modem, 3 RS-485.
  int ChosenLinkType() const;

  // Controls, for the main window and tests.
  QTabWidget* Pages() const { return pages_; }
  QComboBox* PortList() const { return portList_; }
  // The binding of the COM number shown: the editable list of the
  // machine's serial devices and its text field.
  QComboBox* PortDevices() const { return portDevices_; }
  QLineEdit* PortBinding() const { return portBinding_; }
  // Where the serial devices are looked for ("/dev"); read again now.
  void SetDeviceFolder(const std::string& dir) {
    devDir_ = dir;
    FillPortDevices();
    ShowBinding();
  }
  QCheckBox* KindBox(int channel, DownloadKind kind) const;
  QLineEdit* DepthEdit() const { return depth_; }
  QSpinBox* TimeoutSpin() const { return timeout_; }
  // Says when the stored response timeout lies outside the spin's range.
  QLabel* TimeoutNote() const { return timeoutNote_; }
  QCheckBox* ParamArchiveBox() const { return paramArchive_; }
  // Only the records not stored yet (kept in "Vorn2a.options").
  QCheckBox* MissingOnlyBox() const { return missingOnly_; }
  QRadioButton* LinkButton(int linkType) const;
  QRadioButton* PulseButton() const { return pulse_; }
  QRadioButton* ToneButton() const { return tone_; }
  QRadioButton* GsmButton() const { return gsm_; }
  QSpinBox* ModemWaitSpin() const { return modemWait_; }
  QComboBox* DeviceList(Page page) const;
  QLineEdit* RegistryPhone() const { return registryPhone_; }
  QLineEdit* RegistryAddress() const { return registryAddress_; }
  QCheckBox* UsePhoneBox() const { return usePhone_; }
  QLineEdit* PhoneEdit() const { return phone_; }
  QCheckBox* UseAddressBox() const { return useAddress_; }
  QLineEdit* AddressEdit() const { return address_; }
  QLabel* LinkKindLabel() const { return linkKindLabel_; }
  QSpinBox* RingsSpin() const { return rings_; }
  QPushButton* ProgramModemButton() const { return programModem_; }
  QPushButton* SetAddressButton() const { return setAddress_; }
  QPushButton* TavloButton(const QString& caption) const;
  QLineEdit* RegistryPathEdit() const { return registryPath_; }
  QGroupBox* PortGroup() const { return portGroup_; }
  QPushButton* Test1Button() const { return test1_; }
  QPushButton* Test2Button() const { return test2_; }
  QPushButton* ApplyButton() const { return apply_; }
  QPushButton* CancelButton() const { return cancel_; }
  TForm9* DirectoryWindow() const { return dirWindow_; }
  // The file dialog of "Выбор": the chosen file's path, "" when cancelled.
  // Tests put their choice here.
  void SetFileChooser(std::function<std::string(const std::string& startDir)> chooser) {
    fileChooser_ = std::move(chooser);
  }

 signals:
  // The main window's modem menu and buttons follow the "Модем" choice.
  void ModemChosen(bool modem);
  // A serial chosen in a "Прибор" list becomes the current device.
  void DeviceChosen(const QString& serial);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* e) override;
  void reject() override;

 private:
  void BuildArchivesPage(QWidget* page);
  void BuildModemPage(QWidget* page);
  void BuildRS485Page(QWidget* page);
  void BuildProgramPage(QWidget* page);
  void SetControls(const ConnectionForm& f);
  ConnectionForm ReadControls() const;
  void FillDeviceLists();
  void ShowBinding();
  void FillPortDevices();
  void ShowLinkKind();
  void SyncRequestControls();
  void RunTest(const std::function<void()>& test);
  std::string Serial(Page page) const;

  DeviceSession& session_;
  ConnectionSettings settings_;
  TIniRecord& ini_;
  Host& host_;
  DirectLink& link_;
  CurrentDevice& current_;
  std::string programDir_;
  TForm9* dirWindow_;
  RegisterRequest request_;
  std::function<bool(LinkKind, int)> monitorAddress_;
  std::function<std::string(const std::string&)> fileChooser_;
  std::map<int, std::string> bindings_;  // edited bindings, stored at Apply
  std::vector<RegistryRow> rows_;

  QTabWidget* pages_;
  QGroupBox* portGroup_;
  QComboBox* portList_;
  QComboBox* portDevices_;
  QLineEdit* portBinding_;
  std::string devDir_ = "/dev";
  QPushButton* test1_;
  QPushButton* test2_;
  QCheckBox* kinds_[12];
  QLineEdit* depth_;
  QCheckBox* paramArchive_;
  QCheckBox* missingOnly_;
  QSpinBox* timeout_;
  QLabel* timeoutNote_;
  QRadioButton* direct_;
  QRadioButton* modem_;
  QRadioButton* rs485_;

  QComboBox* modemDevices_;
  QLineEdit* registryPhone_;
  QPushButton* changePhone_;
  QCheckBox* usePhone_;
  QLineEdit* phone_;
  QSpinBox* modemWait_;
  QRadioButton* pulse_;
  QRadioButton* tone_;
  QRadioButton* gsm_;
  QSpinBox* rings_;
  QPushButton* programModem_;

  QComboBox* rs485Devices_;
  QLineEdit* registryAddress_;
  QPushButton* changeAddress_;
  QLabel* linkKindLabel_;
  QCheckBox* useAddress_;
  QLineEdit* address_;
  QPushButton* setAddress_;
  QPushButton* configureTavlo_;
  QPushButton* restartTavlo_;
  QPushButton* unloadTavlo_;
  QPushButton* loadTavlo_;

  QLineEdit* registryPath_;
  QPushButton* choose_;

  QPushButton* apply_;
  QPushButton* cancel_;
};

}  // namespace vorn
