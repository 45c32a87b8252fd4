/*
 * A modal settings dialog for how the program reaches a device: four tab pages of controls are
 * built once, loaded from the settings record through ConnectionForm in FormCreate and refreshed
 * from the record, the device registry and the serial folder on each showing. "Применить" stores
 * the port bindings and the missing-only flag through ConnectionSettings, then the other controls,
 * and closes; "Отмена" and any other reject reload everything from the record. While the window
 * exists the session reads the connection request, the registry phone and the dial rules from it,
 * and the destructor withdraws them. Long link operations go through RunTest, which keeps the
 * window disabled until they return.
 */
#include "main/gui/TForm7.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "common/DateTime.h"
#include "common/serial/PortNames.h"
#include "main/archive/RegistryTelefon.h"
#include "main/gui/TForm9.h"

namespace vorn {

namespace {

// Converters between std::string and QString; Qt treats the std::string side as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

constexpr DownloadKind kKindOrder[3] = {DownloadKind::Monthly, DownloadKind::Daily,
                                        DownloadKind::Hourly};
// Caption prefixes for the archive boxes, in row order, so channel 2's second-row box reads "С2".
const char* const kKindLetters[3] = {"М", "С", "Ч"};

}  // namespace

// The references are taken from the session once; all of them must outlive the window.
TForm7::TForm7(DeviceSession& session, TForm9* directoryWindow, QWidget* parent)
    : QDialog(parent),
      session_(session),
      settings_(session),
      ini_(session.Ini()),
      host_(session.GetHost()),
      link_(session.Link()),
      current_(session.Current()),
      programDir_(session.ProgramDir()),
      dirWindow_(directoryWindow) {
  setObjectName("Form7");
  setWindowTitle("Настройки ");
  setModal(true);
  // A window made here is a Qt child of the dialog and is destroyed with it.
  if (!dirWindow_) dirWindow_ = new TForm9(programDir_, this);

  pages_ = new QTabWidget(this);
  const char* const titles[] = {"Скачивание архивов", "Модем", "RS485", "Данные программы"};
  // Tabs are added in the order of the Page enum, because pages_->widget(PageArchives) and
  // setTabVisible(PageModem, ...) index them by its values.
  for (const char* t : titles) pages_->addTab(new QWidget(pages_), t);
  BuildArchivesPage(pages_->widget(PageArchives));
  BuildModemPage(pages_->widget(PageModem));
  BuildRS485Page(pages_->widget(PageRS485));
  BuildProgramPage(pages_->widget(PageProgram));

  cancel_ = new QPushButton("Отмена", this);
  apply_ = new QPushButton("Применить", this);
  apply_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  buttons->addWidget(apply_);
  auto* v = new QVBoxLayout(this);
  v->addWidget(pages_, 1);
  v->addLayout(buttons);

  connect(apply_, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClick(); });
  // Controls must all exist before FormCreate fills them and before the session hooks below can
  // read them.
  FormCreate();
  // The dialler takes the number from here: the box and its field, else
  // the number shown for the chosen device.
  session_.SetConnectionRequest(&request_);
  // The lambda reads the field at call time, so the session always dials with what is shown at
  // that moment.
  session_.SetStoredPhone([this] { return S(registryPhone_->text()); });
  // ... and the dialling mode and connect wait from here too.
  session_.SetDialRules([this] {
    // Pulse dialling is reported only for the pulse button; tone and GSM both give false.
    return DeviceSession::DialRules{pulse_->isChecked(), modemWait_->value()};
  });
}

TForm7::~TForm7() {
  // Clearing the hooks keeps the session from calling lambdas that capture this after the window
  // is gone.
  session_.SetConnectionRequest(nullptr);
  session_.SetStoredPhone(nullptr);
  session_.SetDialRules(nullptr);
}

void TForm7::BuildArchivesPage(QWidget* page) {
  portGroup_ = new QGroupBox(" Порт для подключения: ", page);
  // Lets eventFilter catch a double-click on the group and turn it into the clock write.
  portGroup_->installEventFilter(this);
  portList_ = new QComboBox(portGroup_);
  portList_->setObjectName("PortList");
  // Combo index is the COM number minus one; ShowBinding and the edit handler rely on this.
  for (int n = 1; n <= ConnectionForm::kPorts; ++n) portList_->addItem(QString::number(n));
  // The machine's serial devices to choose from; another path or
  // tcp://host:port can be typed in.
  portDevices_ = new QComboBox(portGroup_);
  portDevices_->setObjectName("PortDevices");
  portDevices_->setEditable(true);
  portDevices_->setInsertPolicy(QComboBox::NoInsert);
  // Typed text stays as typed: no completion from the list.
  portDevices_->setCompleter(nullptr);
  portDevices_->setMinimumContentsLength(24);
  portDevices_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  portDevices_->setToolTip("Устройство этого COM-порта: путь или tcp://адрес:порт");
  // The combo's own line edit, owned by it; its text is the binding of the number shown.
  portBinding_ = portDevices_->lineEdit();
  portBinding_->setObjectName("PortBinding");
  test1_ = new QPushButton("Тест связи 1", portGroup_);
  test2_ = new QPushButton("Тест связи 2", portGroup_);
  auto* pg = new QGridLayout(portGroup_);
  pg->addWidget(new QLabel("COM", portGroup_), 0, 0);
  pg->addWidget(portList_, 0, 1);
  pg->addWidget(test1_, 0, 3);
  pg->addWidget(new QLabel("Устройство:", portGroup_), 1, 0);
  pg->addWidget(portDevices_, 1, 1, 1, 2);
  pg->addWidget(test2_, 1, 3);
  pg->setColumnStretch(2, 1);

  auto* kindsGroup = new QGroupBox("Скачивать следующие типы архивов", page);
  auto* kg = new QGridLayout(kindsGroup);
  const char* const rowNames[3] = {"Месячные", "Суточные", "Часовые"};
  for (int k = 0; k < 3; ++k) kg->addWidget(new QLabel(rowNames[k], kindsGroup), k + 1, 0);
  // Box index is 3*(channel-1)+row, so channel 3's third row lands at 3*2+2 = 8; KindBox and
  // Set/ReadControls use the same layout.
  for (int n = 1; n <= 4; ++n) {
    kg->addWidget(new QLabel(QString("Канал %1").arg(n), kindsGroup), 0, n, Qt::AlignHCenter);
    for (int k = 0; k < 3; ++k) {
      auto* box = new QCheckBox(QString("%1%2").arg(kKindLetters[k]).arg(n), kindsGroup);
      kinds_[3 * (n - 1) + k] = box;
      kg->addWidget(box, k + 1, n, Qt::AlignHCenter);
    }
  }
  depth_ = new QLineEdit(kindsGroup);
  depth_->setObjectName("DepthEdit");
  depth_->setMaximumWidth(60);
  paramArchive_ = new QCheckBox("Архив параметров прибора", kindsGroup);
  auto* depthRow = new QHBoxLayout;
  depthRow->addWidget(new QLabel("Глубина скачивания", kindsGroup));
  depthRow->addWidget(depth_);
  depthRow->addWidget(new QLabel("Суток (макс. 60)", kindsGroup));
  depthRow->addStretch(1);
  // Depth and the two check boxes below span all five columns of the grid.
  kg->addLayout(depthRow, 4, 0, 1, 5);
  kg->addWidget(paramArchive_, 5, 0, 1, 5);
  missingOnly_ = new QCheckBox("Скачивать только недостающие записи", kindsGroup);
  missingOnly_->setObjectName("MissingOnlyBox");
  missingOnly_->setToolTip(
      "Читаются только записи, которых нет в архиве программы, и последние сохранённые сутки");
  kg->addWidget(missingOnly_, 6, 0, 1, 5);

  auto* timeoutGroup = new QGroupBox("Время ожидания ответа прибора (мс)", page);
  timeout_ = new QSpinBox(timeoutGroup);
  timeout_->setObjectName("TimeoutSpin");
  timeout_->setRange(kMinTimeout, kMaxTimeout);
  // A starting value only; SetControls and FormShow replace it.
  timeout_->setValue(50);
  // The range is said here; a stored value outside it is named below.
  auto* range = new QLabel(QString("от %1 до %2").arg(kMinTimeout).arg(kMaxTimeout), timeoutGroup);
  timeoutNote_ = new QLabel(timeoutGroup);
  timeoutNote_->setObjectName("TimeoutNote");
  timeoutNote_->setWordWrap(true);
  auto* tg = new QHBoxLayout(timeoutGroup);
  tg->addWidget(timeout_);
  tg->addWidget(range);
  tg->addWidget(timeoutNote_, 1);

  auto* typeGroup = new QGroupBox("Тип связи", page);
  direct_ = new QRadioButton("Прямое подключение через RS232", typeGroup);
  modem_ = new QRadioButton("Модем", typeGroup);
  rs485_ = new QRadioButton("RS485", typeGroup);
  auto* yg = new QVBoxLayout(typeGroup);
  for (QRadioButton* b : {direct_, modem_, rs485_}) {
    yg->addWidget(b);
    connect(b, &QRadioButton::clicked, this, [this] { LinkTypeClick(); });
  }

  auto* right = new QVBoxLayout;
  right->addWidget(timeoutGroup);
  right->addWidget(typeGroup);
  right->addStretch(1);
  auto* left = new QVBoxLayout;
  left->addWidget(portGroup_);
  left->addWidget(kindsGroup);
  left->addStretch(1);
  auto* h = new QHBoxLayout(page);
  h->addLayout(left, 3);
  h->addLayout(right, 2);

  // Choosing another COM number puts that number's binding into the field.
  connect(portList_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this] { ShowBinding(); });
  // Typed or picked from the list, the text is the binding of the COM
  // number shown.
  auto edited = [this](const QString& text) {
    // Example: COM 3 shown and "  " typed trims to empty and erases bindings_[3]; nothing is
    // stored until Apply.
    const int n = portList_->currentIndex() + 1;
    const std::string t = S(text.trimmed());
    if (t.empty()) {
      bindings_.erase(n);
    } else {
      bindings_[n] = t;
    }
  };
  // textEdited fires on user typing only, so the setText in ShowBinding never writes back into
  // bindings_.
  connect(portBinding_, &QLineEdit::textEdited, this, edited);
  connect(portDevices_, &QComboBox::textActivated, this, edited);
  connect(test1_, &QPushButton::clicked, this, [this] { Test1Click(); });
  connect(test2_, &QPushButton::clicked, this, [this] { Test2Click(); });
}

void TForm7::BuildModemPage(QWidget* page) {
  auto* group = new QGroupBox("Дозванивающийся модем", page);
  modemDevices_ = new QComboBox(group);
  modemDevices_->setObjectName("ModemDevices");
  registryPhone_ = new QLineEdit(group);
  registryPhone_->setObjectName("RegistryPhone");
  changePhone_ = new QPushButton("Изменить", group);
  usePhone_ = new QCheckBox("Использовать телефон, введенный ниже", group);
  phone_ = new QLineEdit(group);
  phone_->setObjectName("PhoneEdit");
  modemWait_ = new QSpinBox(group);
  // Modem wait range; the dial-rules hook passes this value to the session.
  modemWait_->setRange(40, 150);
  modemWait_->setValue(60);
  auto* g = new QGridLayout(group);
  g->addWidget(new QLabel("Прибор", group), 0, 0);
  g->addWidget(modemDevices_, 0, 1);
  g->addWidget(new QLabel("Номер", group), 1, 0);
  g->addWidget(registryPhone_, 1, 1);
  g->addWidget(changePhone_, 1, 2);
  g->addWidget(usePhone_, 2, 0, 1, 3);
  g->addWidget(phone_, 3, 0, 1, 2);
  g->addWidget(new QLabel("Время ожидания соединения модемов", group), 4, 0, 1, 2);
  g->addWidget(modemWait_, 4, 2);
  g->setColumnStretch(1, 1);

  auto* rules = new QGroupBox("Правила набора", page);
  pulse_ = new QRadioButton("Импульсный", rules);
  tone_ = new QRadioButton("Тоновый", rules);
  gsm_ = new QRadioButton("GSM модем", rules);
  auto* r = new QVBoxLayout(rules);
  r->addWidget(new QLabel("Обычный модем", rules));
  r->addWidget(pulse_);
  r->addWidget(tone_);
  r->addWidget(gsm_);

  auto* answering = new QGroupBox("Настройка обычного модема на стороне вычислителя", page);
  rings_ = new QSpinBox(answering);
  rings_->setObjectName("RingsSpin");
  // Rings before answering, 1 to 4, passed to ProgramModem.
  rings_->setRange(1, 4);
  rings_->setValue(1);
  programModem_ = new QPushButton("Запрограммировать", answering);
  auto* a = new QGridLayout(answering);
  a->addWidget(new QLabel("Количество гудков до поднятия трубки", answering), 0, 0);
  a->addWidget(rings_, 0, 1);
  a->addWidget(programModem_, 1, 0, 1, 2, Qt::AlignLeft);
  a->setColumnStretch(2, 1);
  a->setRowStretch(2, 1);

  auto* lower = new QHBoxLayout;
  lower->addWidget(rules);
  lower->addWidget(answering, 1);
  auto* v = new QVBoxLayout(page);
  v->addWidget(group);
  v->addLayout(lower);
  v->addStretch(1);

  connect(programModem_, &QPushButton::clicked, this, [this] { ProgramModemClick(); });
  // activated fires only on user choice, so the setCurrentIndex calls in FillDeviceLists and
  // ChangeClick do not store a last serial or emit DeviceChosen.
  connect(modemDevices_, qOverload<int>(&QComboBox::activated), this,
          [this] { DeviceListChange(PageModem); });
  connect(changePhone_, &QPushButton::clicked, this, [this] { ChangeClick(PageModem); });
  // The box and field write straight into request_, the object the session reads through the
  // pointer given in the constructor.
  connect(usePhone_, &QCheckBox::toggled, this, [this](bool on) { request_.usePhone = on; });
  connect(phone_, &QLineEdit::textChanged, this,
          [this](const QString& t) { request_.phone = S(t); });
}

void TForm7::BuildRS485Page(QWidget* page) {
  auto* group = new QGroupBox("Выбор адреса прибора", page);
  rs485Devices_ = new QComboBox(group);
  rs485Devices_->setObjectName("RS485Devices");
  registryAddress_ = new QLineEdit(group);
  registryAddress_->setObjectName("RegistryAddress");
  changeAddress_ = new QPushButton("Изменить", group);
  linkKindLabel_ = new QLabel(group);
  useAddress_ = new QCheckBox("Использовать адрес, введенный ниже", group);
  address_ = new QLineEdit(group);
  address_->setObjectName("AddressEdit");
  setAddress_ = new QPushButton("Установить", group);
  // SetMonitorAddress shows it when given a non-empty function.
  setAddress_->setVisible(false);  // until a monitor is there
  auto* g = new QGridLayout(group);
  g->addWidget(new QLabel("Прибор", group), 0, 0);
  g->addWidget(rs485Devices_, 0, 1);
  g->addWidget(linkKindLabel_, 0, 2);
  g->addWidget(new QLabel("Адрес прибора", group), 1, 0);
  g->addWidget(registryAddress_, 1, 1);
  g->addWidget(changeAddress_, 1, 2);
  g->addWidget(useAddress_, 2, 0, 1, 3);
  g->addWidget(new QLabel("Адрес", group), 3, 0);
  g->addWidget(address_, 3, 1);
  g->addWidget(setAddress_, 3, 2);
  g->setColumnStretch(1, 1);
  auto* tavlo = new QGroupBox("Управление программой Tavlo", page);
  configureTavlo_ = new QPushButton("Настроить", tavlo);
  restartTavlo_ = new QPushButton("Перезагрузить", tavlo);
  unloadTavlo_ = new QPushButton("Выгрузить", tavlo);
  loadTavlo_ = new QPushButton("Загрузить", tavlo);
  auto* t = new QHBoxLayout(tavlo);
  for (QPushButton* b : {configureTavlo_, restartTavlo_, unloadTavlo_, loadTavlo_}) t->addWidget(b);
  auto* v = new QVBoxLayout(page);
  v->addWidget(group);
  v->addWidget(tavlo);
  v->addStretch(1);

  connect(configureTavlo_, &QPushButton::clicked, this, [this] { ConfigureTavloClick(); });
  connect(restartTavlo_, &QPushButton::clicked, this, [this] { RestartTavloClick(); });
  connect(unloadTavlo_, &QPushButton::clicked, this, [this] { UnloadTavloClick(); });
  connect(loadTavlo_, &QPushButton::clicked, this, [this] { LoadTavloClick(); });
  connect(rs485Devices_, qOverload<int>(&QComboBox::activated), this,
          [this] { DeviceListChange(PageRS485); });
  connect(changeAddress_, &QPushButton::clicked, this, [this] { ChangeClick(PageRS485); });
  connect(setAddress_, &QPushButton::clicked, this, [this] { SetAddressClick(); });
  connect(useAddress_, &QCheckBox::toggled, this, [this](bool on) { request_.useAddress = on; });
  connect(address_, &QLineEdit::textChanged, this,
          [this](const QString& t) { request_.address = S(t); });
}

void TForm7::BuildProgramPage(QWidget* page) {
  registryPath_ = new QLineEdit(page);
  registryPath_->setObjectName("RegistryPath");
  // Read-only: the path changes only through ChooseRegistryClick.
  registryPath_->setReadOnly(true);
  choose_ = new QPushButton("Выбор", page);
  auto* row = new QHBoxLayout;
  row->addWidget(registryPath_, 1);
  row->addWidget(choose_);
  auto* warning = new QLabel(
      "Внимание!\nВ выбранном пути к файлу \nдолжны использоваться только\nимена папок, "
      "написанные латинскими буквами\nи без пробелов!",
      page);
  warning->setAlignment(Qt::AlignHCenter);
  auto* v = new QVBoxLayout(page);
  v->addWidget(new QLabel("Путь к файлу Vorn2dev.DBF", page));
  v->addLayout(row);
  v->addSpacing(12);
  v->addWidget(warning);
  v->addStretch(1);
  connect(choose_, &QPushButton::clicked, this, [this] { ChooseRegistryClick(); });
}

QPushButton* TForm7::TavloButton(const QString& caption) const {
  // Finds a button by its current caption; nullptr when none matches.
  for (QPushButton* b : {configureTavlo_, restartTavlo_, unloadTavlo_, loadTavlo_}) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

void TForm7::ConfigureTavloClick() {
  // The configuration may change the link kind, so the label is refreshed afterwards.
  RunTest([this] { session_.Monitor().ConfigureMonitor(); });
  ShowLinkKind();
}

void TForm7::RestartTavloClick() {
  // Close, wait one second on the host clock, then open again, all while the window is disabled.
  RunTest([this] {
    session_.Service().CloseLink();
    host_.clock.SleepMs(1000);
    session_.OpenLink();
  });
  ShowLinkKind();
}

void TForm7::UnloadTavloClick() {
  // Unlike the other three handlers, this one leaves the link-kind label as it is.
  RunTest([this] { session_.Service().CloseLink(); });
}

void TForm7::LoadTavloClick() {
  RunTest([this] { session_.OpenLink(); });
  ShowLinkKind();
}

void TForm7::SetMonitorAddress(std::function<bool(LinkKind, int)> f) {
  monitorAddress_ = std::move(f);
  // An empty function hides the button again.
  setAddress_->setVisible(static_cast<bool>(monitorAddress_));
}

QCheckBox* TForm7::KindBox(int channel, DownloadKind kind) const {
  // Channels outside 1..4 give nullptr; the kind's integer value is its row within the channel's
  // three boxes.
  if (channel < 1 || channel > 4) return nullptr;
  return kinds_[3 * (channel - 1) + static_cast<int>(kind)];
}

QRadioButton* TForm7::LinkButton(int linkType) const {
  // Maps the record's link-type constants to the buttons; any other value gives nullptr.
  switch (linkType) {
    case TIniRecord::kLinkDirect:
      return direct_;
    case TIniRecord::kLinkModem:
      return modem_;
    case TIniRecord::kLinkRS485:
      return rs485_;
    default:
      return nullptr;
  }
}

QComboBox* TForm7::DeviceList(Page page) const {
  return page == PageModem ? modemDevices_ : page == PageRS485 ? rs485Devices_ : nullptr;
}

int TForm7::ChosenLinkType() const {
  // Modem wins over RS485; with neither checked, including none at all, the type is direct.
  if (modem_->isChecked()) return TIniRecord::kLinkModem;
  if (rs485_->isChecked()) return TIniRecord::kLinkRS485;
  return TIniRecord::kLinkDirect;
}

void TForm7::SetControls(const ConnectionForm& f) {
  portList_->setCurrentIndex(f.portIndex);
  for (int i = 0; i < 12; ++i) kinds_[i]->setChecked(f.kinds[static_cast<size_t>(i)]);
  depth_->setText(Q(f.depthText));
  bool ok = false;
  // Applied only when the text parses as an integer; QSpinBox clamps the value to its range, so
  // "2000" shows 1000.
  const int t = QString::fromStdString(f.timeoutText).toInt(&ok);
  if (ok) timeout_->setValue(t);
  paramArchive_->setChecked(f.readParamArchive);
  LinkButton(f.linkType)->setChecked(true);
  // GSM takes precedence over the pulse flag; with neither set, tone is chosen.
  if (f.gsmModem) {
    gsm_->setChecked(true);
  } else if (f.pulseDial) {
    pulse_->setChecked(true);
  } else {
    tone_->setChecked(true);
  }
  modemWait_->setValue(f.modemWait);
  // An empty stored address leaves whatever the field already holds.
  if (!f.addressText.empty()) address_->setText(Q(f.addressText));
}

ConnectionForm TForm7::ReadControls() const {
  ConnectionForm f;
  f.portIndex = portList_->currentIndex();
  for (int i = 0; i < 12; ++i) f.kinds[static_cast<size_t>(i)] = kinds_[i]->isChecked();
  f.depthText = S(depth_->text());
  // Takes the spin's displayed text rather than its value, matching the text form of
  // ConnectionForm.
  f.timeoutText = S(timeout_->text());
  f.readParamArchive = paramArchive_->isChecked();
  f.linkType = ChosenLinkType();
  f.pulseDial = pulse_->isChecked();
  f.gsmModem = gsm_->isChecked();
  f.modemWait = modemWait_->value();
  f.useAddress = useAddress_->isChecked();
  f.addressText = S(address_->text());
  f.registryAddressText = S(registryAddress_->text());
  return f;
}

void TForm7::FormCreate() {
  // The record is the single source of the controls' state; reject calls this again to drop
  // unapplied edits.
  const ConnectionForm f = ConnectionForm::FromRecord(ini_);
  SetControls(f);
  ini_.SetUpdateExisting(true);
  // The live link follows the stored link type at once, not only after Apply.
  link_.Fields().LinkKind = LinkKindOf(f.linkType);
  // A stored address of zero leaves the link's device address unchanged.
  if (ini_.RS485Address() != 0) link_.Fields().DeviceAddress = ini_.RS485Address();
  // Keeps the main window's modem menu in step with the stored choice.
  emit ModemChosen(f.linkType == TIniRecord::kLinkModem);
  registryPath_->setText(Q(ini_.DevDir()));
  // Bindings are reloaded and copied, so edits made since the last Apply are discarded.
  settings_.ReloadBindings();
  bindings_ = settings_.StoredBindings();
  FillPortDevices();
  ShowBinding();
  missingOnly_->setChecked(settings_.MissingOnly());
}

int TForm7::Execute() { return exec(); }

void TForm7::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FormShow();
}

void TForm7::FormShow() {
  // Places the window at the top-left corner of its parent area each time it is shown.
  move(1, 1);
  // An adapter plugged in since the last showing is offered too.
  FillPortDevices();
  ShowBinding();
  SyncRequestControls();
  FillDeviceLists();
  // A stored timeout the spin cannot hold is not changed behind the user's
  // back: the window shows the one the link uses and says why.
  const int stored = ini_.ResponseTimeout();
  // Example: a stored 0 lies below kMinTimeout, so the spin shows the timeout the port actually
  // uses and the note names both numbers.
  if (stored >= kMinTimeout && stored <= kMaxTimeout) {
    timeout_->setValue(stored);
    timeoutNote_->clear();
  } else {
    const int used = session_.PortSettings().ResponseTimeout;
    timeout_->setValue(used);
    timeoutNote_->setText(
        QString("Сохранено %1 — вне пределов; используется %2").arg(stored).arg(used));
  }
  // The depth field always shows the record's download days, replacing any unapplied text.
  depth_->setText(QString::number(ini_.DownloadDays()));
  // Sets the tabs and ModemChosen from the buttons; the next line then overrides PendingKind with
  // the live link kind, which stays until a type button is clicked.
  LinkTypeClick();
  PendingKind = link_.Fields().LinkKind;
}

void TForm7::SyncRequestControls() {
  // The registry may have unchecked a box since the window was last open.
  usePhone_->setChecked(request_.usePhone);
  useAddress_->setChecked(request_.useAddress);
  // A polling run puts each entry's number here.
  phone_->setText(Q(request_.phone));
}

void TForm7::FillDeviceLists() {
  // Both lists and rows_ are rebuilt together, so an index means the same registry row in each.
  modemDevices_->clear();
  rs485Devices_->clear();
  rows_.clear();
  // A registry missing or unreadable is said; the rest of the window fills.
  if (auto rows = DeviceRegistry(host_, ini_.DevDir()).TryList()) {
    rows_ = std::move(*rows);
  } else {
    host_.dialogs.ShowMessageBox("Ошибка24: Ошибка открытия настройки");
  }
  for (const RegistryRow& r : rows_) {
    modemDevices_->addItem(Q(r.serial));
    rs485Devices_->addItem(Q(r.serial));
  }
  // -1 when there is no current serial or the registry lacks it, which leaves both lists without a
  // selection.
  const int at =
      current_.serial.empty() ? -1 : DeviceRegistry::IndexOfSerial(rows_, current_.serial);
  modemDevices_->setCurrentIndex(at);
  rs485Devices_->setCurrentIndex(at);
  // Both the telephone and the address fields come from the same telefon column.
  if (at >= 0) SetPhoneAndAddress(Q(rows_[static_cast<size_t>(at)].telefon));
  ShowLinkKind();
}

void TForm7::ShowLinkKind() {
  // Shows the live link kind in brackets beside the RS485 device list.
  linkKindLabel_->setText(QString("(%1)").arg(LinkKindText(link_.Fields().LinkKind)));
}

void TForm7::SetPhoneAndAddress(const QString& telefon) {
  registryPhone_->setText(telefon.trimmed());
  registryAddress_->setText(telefon.trimmed());
}

void TForm7::FillPortDevices() {
  // Blocks the combo's signals while its items are cleared and refilled.
  const QSignalBlocker block(portDevices_);
  portDevices_->clear();
  // Callers follow this with ShowBinding to put the shown number's binding back into the field.
  for (const std::string& d : ListSerialDevices(devDir_)) portDevices_->addItem(Q(d));
}

void TForm7::ShowBinding() {
  // Example: index 0 is COM 1, whose placeholder is /dev/ttyS0.
  const int n = portList_->currentIndex() + 1;
  auto it = bindings_.find(n);
  const QSignalBlocker block(portDevices_);
  // No list item is selected, so the field shows the stored binding rather than an item's text.
  portDevices_->setCurrentIndex(-1);
  portBinding_->setText(it == bindings_.end() ? QString() : Q(it->second));
  // Unbound numbers are the machine's own serial ports.
  portBinding_->setPlaceholderText(QString("/dev/ttyS%1").arg(n - 1));
}

void TForm7::LinkTypeClick() {
  const int type = ChosenLinkType();
  PendingKind = PendingKindOf(type);
  const bool modem = type == TIniRecord::kLinkModem;
  emit ModemChosen(modem);
  // Only the chosen type's tab is visible; direct hides both the modem and RS485 tabs, and the
  // other two tabs always stay visible.
  pages_->setTabVisible(PageModem, modem);
  pages_->setTabVisible(PageRS485, type == TIniRecord::kLinkRS485);
}

void TForm7::ApplyClick() {
  // A binding that cannot name a port keeps the window open with the
  // settings unapplied.
  if (!settings_.StoreBindings(bindings_) ||
      !settings_.StoreMissingOnly(missingOnly_->isChecked())) {
    return;
  }
  // Apply receives the pending kind and returns the kind now in force.
  PendingKind = settings_.Apply(ReadControls(), PendingKind);
  accept();
}

void TForm7::CancelClick() { reject(); }

void TForm7::reject() {
  // Esc and closing the window also reach reject, so every way out except Apply reloads the
  // controls from the record.
  FormCreate();
  QDialog::reject();
}

std::string TForm7::Serial(Page page) const {
  QComboBox* list = DeviceList(page);
  // Empty for a page without a list or when nothing is selected; the text is trimmed.
  return list && list->currentIndex() >= 0 ? S(list->currentText().trimmed()) : std::string();
}

void TForm7::DeviceListChange(Page page) {
  const std::string serial = Serial(page);
  if (serial.empty()) return;
  // Only the current page's field is updated from the registry row.
  const int at = DeviceRegistry::IndexOfSerial(rows_, serial);
  if (at >= 0) {
    const QString telefon = Q(rows_[static_cast<size_t>(at)].telefon).trimmed();
    (page == PageModem ? registryPhone_ : registryAddress_)->setText(telefon);
  }
  // Only the first kSerialCapacity characters are stored in the record; the signal carries the
  // full serial.
  ini_.SetLastSerial(serial.substr(0, TIniRecord::kSerialCapacity));
  emit DeviceChosen(Q(serial));
}

void TForm7::ChangeClick(Page page) {
  const std::string serial = Serial(page);
  if (serial.empty()) return;
  // The page's own field supplies the value: the telephone on the modem page, the address on the
  // RS485 page.
  const std::string value = S((page == PageModem ? registryPhone_ : registryAddress_)->text());
  DeviceRegistry registry(host_, ini_.DevDir());
  const RegistryStatus st = StoreRegistryTelefon(registry, serial, value);
  if (st != RegistryStatus::Ok) {
    host_.dialogs.ShowMessageBox("Ошибка24: Ошибка открытия настройки");
    return;
  }
  // Re-reads the registry so both lists and rows_ show what was written.
  FillDeviceLists();
  const int at = DeviceRegistry::IndexOfSerial(rows_, serial);
  modemDevices_->setCurrentIndex(at);
  rs485Devices_->setCurrentIndex(at);
  // The page's field shows the stored value as read back from the registry.
  if (at >= 0) {
    (page == PageModem ? registryPhone_ : registryAddress_)
        ->setText(Q(rows_[static_cast<size_t>(at)].telefon).trimmed());
  }
  // The session hears of the change only after the write succeeded.
  session_.StoredTelefonChanged(serial, value);
  if (page == PageRS485) {
    // The one address rule: the box's address when ticked, else the stored one.
    if (IsMonitorKind(link_.Fields().LinkKind)) session_.ApplyDeviceAddress();
    ShowLinkKind();
  }
}

void TForm7::SetAddressClick() {
  // The ticked box's address wins over the registry's; whichever field is used is trimmed first.
  const QString text = (useAddress_->isChecked() ? address_ : registryAddress_)->text().trimmed();
  settings_.SetAddress(S(text), monitorAddress_);
  ShowLinkKind();
}

void TForm7::ChooseRegistryClick() {
  std::string file;
  // A chooser set by SetFileChooser replaces the Qt file dialog.
  if (fileChooser_) {
    file = fileChooser_(ini_.DevDir());
  } else {
    file = S(QFileDialog::getOpenFileName(this, "Путь к файлу Vorn2dev.DBF", Q(ini_.DevDir()),
                                          "Vorn2dev.DBF (*.DBF *.dbf);;*"));
  }
  if (file.empty()) return;
  const std::filesystem::path chosen(file);
  const std::string name = chosen.filename().string();
  // Only these two spellings pass, so "vorn2dev.DBF" is rejected with its name shown.
  if (name != "Vorn2dev.DBF" && name != "Vorn2dev.dbf") {
    host_.dialogs.ShowMessageBox("Откройте пожалуйста файл Vorn2dev.DBF, а не " + name);
    return;
  }
  const RegistryLocation r = CheckRegistryFolder(chosen.parent_path());
  if (!r.ok) {
    host_.dialogs.ShowMessageBox(r.message);
    return;
  }
  // Both fit or neither changes.
  TIniRecord probe = ini_;
  // Trying both paths on a copy means a data directory that does not fit leaves the record's
  // device directory unchanged.
  if (!probe.SetDevDir(r.devDir) || !probe.SetDataDir(r.dataDir)) {
    host_.dialogs.ShowMessageBox("Путь к файлу Vorn2dev.DBF не помещается в настройки: " +
                                 r.devDir);
    return;
  }
  ini_.SetDevDir(r.devDir);
  ini_.SetDataDir(r.dataDir);
  registryPath_->setText(Q(ini_.DevDir()));
}

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
  if (watched == portGroup_ && event->type() == QEvent::MouseButtonDblClick) {
    PortGroupDblClick();
    // The double-click is consumed; every other event goes on to QDialog.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TForm7::PortGroupDblClick() {
  // The question shows the host clock's current time; only Yes writes the clock.
  const Answer answer = host_.dialogs.AskYesNo(
      "Вы уверены, что хотите записать в прибор время " + FormatDateTime(host_.clock.Now()),
      "Запись системного времени в прибор");
  if (answer != Answer::Yes) return;
  RunTest([this] { session_.WriteClock(); });
}

void TForm7::RunTest(const std::function<void()>& test) {
  // The window waits for the test; only the message processing of the
  // test itself runs meanwhile.
  pages_->setEnabled(false);
  apply_->setEnabled(false);
  cancel_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  test();
  QApplication::restoreOverrideCursor();
  pages_->setEnabled(true);
  apply_->setEnabled(true);
  cancel_->setEnabled(true);
}

void TForm7::Test1Click() {
  RunTest([this] { session_.LinkTest1(); });
}

void TForm7::ProgramModemClick() {
  RunTest([this] { session_.ProgramModem(rings_->value()); });
}

void TForm7::Test2Click() {
  RunTest([this] {
    // While the test runs, its progress captions replace the button's text.
    session_.LinkTest2([this](const std::string& caption) { test2_->setText(Q(caption)); });
  });
}

}  // namespace vorn
