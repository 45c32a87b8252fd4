/*
 * Shows a device's settings history for a date range and writes an evidence bundle for the same
 * range. ShowDevice stores the directories and the serial, fills both date edits and renders at
 * once. ShowClick and BundleClick both reread the date edits, so dates the user changes apply to
 * both. The two ask callbacks default to dialogs and can be replaced, which lets a bundle be
 * written without questions.
 */
#include "main/gui/TFSettingsHistory.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/Clock.h"
#include "main/evidence/EvidenceBundle.h"
#include "main/evidence/SettingsHistoryDiff.h"
#include "main/gui/WindowSizes.h"

namespace vorn {

namespace {

// Works at day level: FromQDate returns EncodeDate of the day, so any time of day in t is lost in
// the round trip.
QDate ToQDate(TDateTime t) {
  int y, m, d;
  DecodeDate(t, y, m, d);
  return QDate(y, m, d);
}

TDateTime FromQDate(const QDate& d) { return EncodeDate(d.year(), d.month(), d.day()); }

}  // namespace

TFSettingsHistory::TFSettingsHistory(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("FSettingsHistory");
  setWindowTitle("История настроек прибора");
  WindowSizes::Track(this, QSize(760, 560));
  auto* top = new QHBoxLayout;
  deviceLabel_ = new QLabel(this);
  deviceLabel_->setObjectName("deviceLabel");
  top->addWidget(deviceLabel_);
  top->addWidget(new QLabel("с", this));
  fromEdit_ = new QDateEdit(this);
  fromEdit_->setObjectName("fromEdit");
  fromEdit_->setDisplayFormat("dd.MM.yyyy");
  fromEdit_->setCalendarPopup(true);
  top->addWidget(fromEdit_);
  top->addWidget(new QLabel("по", this));
  toEdit_ = new QDateEdit(this);
  toEdit_->setObjectName("toEdit");
  toEdit_->setDisplayFormat("dd.MM.yyyy");
  toEdit_->setCalendarPopup(true);
  top->addWidget(toEdit_);
  showButton_ = new QPushButton("Показать", this);
  showButton_->setObjectName("showButton");
  connect(showButton_, &QPushButton::clicked, this, &TFSettingsHistory::ShowClick);
  top->addWidget(showButton_);
  bundleButton_ = new QPushButton("Пакет данных...", this);
  bundleButton_->setObjectName("bundleButton");
  connect(bundleButton_, &QPushButton::clicked, this, &TFSettingsHistory::BundleClick);
  top->addWidget(bundleButton_);
  top->addStretch(1);

  text_ = new QPlainTextEdit(this);
  text_->setObjectName("historyText");
  text_->setReadOnly(true);
  text_->setLineWrapMode(QPlainTextEdit::NoWrap);
  text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  result_ = new QLabel(this);
  result_->setObjectName("resultLabel");
  result_->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(text_, 1);
  layout->addWidget(result_);

  askBundlePath = [this] {
    return QFileDialog::getSaveFileName(this, "Пакет данных", QString(), "Архив zip (*.zip)")
        .toStdString();
  };
  // Returns an empty string, meaning unsigned, when the answer is not Yes or the key file dialog
  // is cancelled.
  askSigningKey = [this]() -> std::string {
    if (QMessageBox::question(this, "Подпись", "Подписать пакет закрытым ключом Ed25519?") !=
        QMessageBox::Yes) {
      return {};
    }
    return QFileDialog::getOpenFileName(this, "Закрытый ключ", QString(), "Ключ PEM (*.pem)")
        .toStdString();
  };
}

void TFSettingsHistory::ShowDevice(const std::string& devDir, const std::string& dataDir,
                                   const std::string& serial, TDateTime from, TDateTime to) {
  devDir_ = devDir;
  dataDir_ = dataDir;
  serial_ = serial;
  deviceLabel_->setText(QString::fromStdString("Прибор N " + serial));
  fromEdit_->setDate(ToQDate(from));
  toEdit_->setDate(ToQDate(to));
  ShowClick();
}

void TFSettingsHistory::ShowClick() {
  result_->clear();
  // An empty serial means ShowDevice has not given a device, so the text says so instead of
  // building a history.
  if (serial_.empty()) {
    text_->setPlainText("Прибор не выбран");
    return;
  }
  // Both ends come from the edits rather than from ShowDevice's arguments, so the user's changes
  // count. Each history line gets its own trailing newline.
  SettingsHistoryRequest r{devDir_, dataDir_, serial_, FromQDate(fromEdit_->date()),
                           FromQDate(toEdit_->date())};
  QString text;
  for (const std::string& line : SettingsHistoryLines(BuildSettingsHistory(r))) {
    text += QString::fromStdString(line) + "\n";
  }
  text_->setPlainText(text);
}

void TFSettingsHistory::BundleClick() {
  if (serial_.empty()) {
    result_->setText("Прибор не выбран");
    return;
  }
  // An unset callback or an empty path cancels before anything is asked or written; the signing
  // question comes only after a path is chosen.
  const std::string path = askBundlePath ? askBundlePath() : std::string();
  if (path.empty()) return;
  BundleRequest r;
  r.devDir = devDir_;
  r.dataDir = dataDir_;
  r.serial = serial_;
  r.from = FromQDate(fromEdit_->date());
  r.to = FromQDate(toEdit_->date());
  r.output = path;
  // An empty key path leaves the bundle unsigned; the time stamp comes from the system clock at
  // the moment of writing.
  r.signKey = askSigningKey ? askSigningKey() : std::string();
  r.now = SystemClock::Instance().Now();
  const BundleStatus st = WriteEvidenceBundle(r);
  // The writer's status text is shown as is, with a note added only when the bundle was signed.
  result_->setText(QString::fromStdString(st.text + (st.signedBundle ? " (подписан)" : "")));
}

}  // namespace vorn
