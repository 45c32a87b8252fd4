/*
 * Implements the transfer status window that protocol code drives through the TransferView calls.
 * Labels are looked up by TransferLabel in one map, trace lines go to one of three lists, and
 * percentages go to the bar. Each non-spontaneous show resets the window to its compact 600 by 200
 * form and records the poll start on both the wall clock and the monotonic clock. The stop button
 * and closing the window only write into the Host given by SetHost. The tiny corner button reveals
 * the diagnostics widgets and stretches the window down.
 */
#include "main/gui/TFTrans.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

namespace vorn {

namespace {

// QString::fromStdString reads the bytes as UTF-8, which the Cyrillic texts passed through SetText
// rely on.
QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kWidth = 600;
constexpr int kHeight = 200;
// Height of the expanded window; the byte lists are sized so that they end 12 pixels above it.
constexpr int kDiagnosticsHeight = 612;
// FormShow restores this caption prefix; whoever writes TransferLabel::Duration replaces the whole
// text.
const char* const kDurationText = "Длительность опроса: ";

}  // namespace

TFTrans::TFTrans(Clock& clock, QWidget* parent) : QWidget(parent, Qt::Window), clock_(clock) {
  setObjectName("FTrans");
  setWindowTitle("Окно статуса передачи данных");
  resize(kWidth, kHeight);

  AddLabel("stepCaption", "Текущее действие:", 12, 12, 130);
  stepText_ = AddLabel("stepText", "Настройка", 145, 12, 440);
  AddLabel("speedCaption", "Скорость:", 12, 36, 130);
  speedText_ = AddLabel("speedText", "0", 145, 36, 440);

  bar_ = new QProgressBar(this);
  bar_->setObjectName("progressBar");
  bar_->setGeometry(12, 64, 520, 20);
  bar_->setRange(0, 100);
  bar_->setTextVisible(false);
  percentText_ = AddLabel("percentText", "0%", 542, 65, 50);

  activityMark_ = AddLabel("activityMark", "-", 12, 96, 30);
  duration_ = AddLabel("durationLabel", kDurationText, 48, 96, 400);

  abortButton_ = new QPushButton("Прервать связь", this);
  abortButton_->setObjectName("abortButton");
  abortButton_->setGeometry(225, 130, 150, 30);
  connect(abortButton_, &QPushButton::clicked, this, &TFTrans::AbortButtonClick);

  // Deliberately tiny: a service engineer's door into the trace.
  diagnosticsButton_ = new QPushButton(this);
  diagnosticsButton_->setObjectName("diagnosticsButton");
  // This puts the button at x 591, y 191, inside the bottom right corner of the compact window;
  // NoFocus keeps Tab from landing on it.
  diagnosticsButton_->setGeometry(kWidth - 9, kHeight - 9, 5, 5);
  diagnosticsButton_->setFocusPolicy(Qt::NoFocus);
  connect(diagnosticsButton_, &QPushButton::clicked, this, &TFTrans::DiagnosticsButtonClick);

  // Diagnostics: labels on the left, modem text and event log on the right,
  // byte lists below.
  struct L {
    TransferLabel label;
    const char* name;
    const char* text;
  };
  const L diag[] = {
      {TransferLabel::StepLabel, "stepLabel", ""},
      {TransferLabel::ErrorLabel, "errorLabel", "--------"},
      {TransferLabel::RestartLabel, "restartLabel", "-------"},
      {TransferLabel::SerialLabel, "serialLabel", ""},
      {TransferLabel::RetryLabel, "retryLabel", ""},
      {TransferLabel::StateLabel, "stateLabel", ""},
      {TransferLabel::RequestLabel, "requestLabel", ""},
      {TransferLabel::BufferState, "bufferStateLabel", ""},
  };
  // Each row takes 20 pixels, starting at 206, just below the compact height. The extra caption
  // after RestartLabel makes nine rows, so y leaves the loop at 386.
  int y = 206;
  for (const L& d : diag) {
    QLabel* l = AddLabel(d.name, d.text, 12, y, 290);
    // The diagnostics labels and the always-shown texts share labels_, so SetText reaches any of
    // them by TransferLabel; the caption label stays out of the map.
    labels_[d.label] = l;
    diagnostics_.append(l);
    y += 20;
    if (d.label == TransferLabel::RestartLabel) {
      // Fixed text nobody writes.
      diagnostics_.append(AddLabel("captionLabel", "COM.CmdCou", 12, y, 290));
      y += 20;
    }
  }
  labels_[TransferLabel::StepText] = stepText_;
  labels_[TransferLabel::SpeedText] = speedText_;
  labels_[TransferLabel::ActivityMark] = activityMark_;
  labels_[TransferLabel::Duration] = duration_;
  // Empty unless the clock check is turned on.
  labels_[TransferLabel::ClockCheck] = AddLabel("clockCheckLabel", "", 12, 168, 576);

  modemResponse_ = new QPlainTextEdit(this);
  modemResponse_->setObjectName("modemResponse");
  modemResponse_->setReadOnly(true);
  modemResponse_->setGeometry(312, 206, 276, 44);
  diagnostics_.append(modemResponse_);

  eventLog_ = new QListWidget(this);
  eventLog_->setObjectName("eventLog");
  eventLog_->setGeometry(312, 258, 276, 342);
  diagnostics_.append(eventLog_);

  diagnostics_.append(AddLabel("outCaption", "Out", 12, y + 4, 140));
  diagnostics_.append(AddLabel("inCaption", "In", 158, y + 4, 140));
  outList_ = new QListWidget(this);
  outList_->setObjectName("outList");
  // With y at 386 the lists start at 410 and get 612 - 12 - 410 = 190 pixels, so they end at 600
  // like the event log (258 + 342).
  outList_->setGeometry(12, y + 24, 140, kDiagnosticsHeight - 12 - (y + 24));
  inList_ = new QListWidget(this);
  inList_->setObjectName("inList");
  inList_->setGeometry(158, y + 24, 144, kDiagnosticsHeight - 12 - (y + 24));
  diagnostics_.append(outList_);
  diagnostics_.append(inList_);

  // Creation: empty bar.
  ResetProgress();
  // Hiding them explicitly keeps them out of the first show; children that are not hidden this way
  // appear with the parent.
  SetDiagnosticsVisible(false);
}

QLabel* TFTrans::AddLabel(const char* name, const QString& text, int x, int y, int w, int h) {
  auto* l = new QLabel(text, this);
  l->setObjectName(name);
  l->setGeometry(x, y, w, h);
  return l;
}

// Any value outside the three cases falls through to the event log.
QListWidget* TFTrans::List(TransferList list) const {
  switch (list) {
    case TransferList::EventLog:
      return eventLog_;
    case TransferList::Out:
      return outList_;
    case TransferList::In:
      return inList_;
  }
  return eventLog_;
}

void TFTrans::SetText(TransferLabel label, const std::string& text) {
  // The modem response lives in a QPlainTextEdit, not in labels_, so it is handled before the map
  // lookup.
  if (label == TransferLabel::ModemResponse) {
    modemResponse_->setPlainText(Q(text));
    return;
  }
  auto it = labels_.find(label);
  // A label with no widget is ignored without error; Text returns an empty string for it.
  if (it != labels_.end()) it->second->setText(Q(text));
}

std::string TFTrans::Text(TransferLabel label) const {
  if (label == TransferLabel::ModemResponse) return modemResponse_->toPlainText().toStdString();
  auto it = labels_.find(label);
  return it != labels_.end() ? it->second->text().toStdString() : std::string();
}

void TFTrans::SetErrorLabelVisible(bool visible) {
  // at() always finds ErrorLabel because the constructor inserts it. This shows that one label
  // even while the rest of the diagnostics stays hidden.
  labels_.at(TransferLabel::ErrorLabel)->setVisible(visible);
}

void TFTrans::AddLine(TransferList list, const std::string& line) {
  QListWidget* w = List(list);
  // Keep the newest lines when a writer never clears its list.
  while (w->count() >= kMaxListLines) delete w->takeItem(0);
  w->addItem(Q(line));
  if (w->isVisible()) w->scrollToBottom();
}

void TFTrans::ClearList(TransferList list) { List(list)->clear(); }

void TFTrans::SetProgress(int percent) {
  // Out-of-range values are pinned first, so 140 gives 100 and "100 %", and -5 gives 0 and "0 %".
  percent = std::clamp(percent, 0, 100);
  bar_->setValue(percent);
  percentText_->setText(QString::number(percent) + " %");
}

void TFTrans::ResetProgress() {
  bar_->setValue(0);
  // This text is written without the space that SetProgress puts before the sign.
  percentText_->setText("0%");
}

int TFTrans::Progress() const { return bar_->value(); }
QString TFTrans::PercentText() const { return percentText_->text(); }
int TFTrans::LineCount(TransferList list) const { return List(list)->count(); }

void TFTrans::SetDiagnosticsVisible(bool visible) {
  for (QWidget* w : diagnostics_) w->setVisible(visible);
  diagnosticsShown_ = visible;
}

// Undoes what a previous transfer or the diagnostics button changed (position, bar, error label,
// size, diagnostics), then takes the new poll start from clock_.
void TFTrans::FormShow() {
  move(100, 100);
  ResetProgress();
  labels_.at(TransferLabel::ErrorLabel)->hide();
  resize(kWidth, kHeight);
  SetDiagnosticsVisible(false);
  pollStartTime_ = clock_.Now();
  pollStartMs_ = clock_.MonotonicMs();
  duration_->setText(kDurationText);
  duration_->show();
}

void TFTrans::showEvent(QShowEvent* e) {
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored; those keep the current transfer's state.
  if (!e->spontaneous()) FormShow();
  QWidget::showEvent(e);
}

void TFTrans::AbortButtonClick() {
  // Without a host the click has no effect.
  if (!host_) return;
  host_->AbortCode = AbortCode::Stopped;
  // The test expects AbortCode 3 and UserAbort true after this click.
  host_->UserAbort = true;
}

// Closing the window fails the running transfer.
void TFTrans::closeEvent(QCloseEvent* e) {
  // Unlike the button, this leaves UserAbort as it is, and the window still closes.
  if (host_) host_->AbortCode = AbortCode::LinkFailed;
  QWidget::closeEvent(e);
}

void TFTrans::DiagnosticsButtonClick() {
  SetDiagnosticsVisible(true);
  // The duration text is emptied rather than hidden; FormShow writes it back on the next show.
  duration_->clear();
  // The width is kept; only the height grows to kDiagnosticsHeight.
  resize(width(), kDiagnosticsHeight);
}

}  // namespace vorn
