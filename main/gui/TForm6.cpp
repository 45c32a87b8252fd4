/*
 * Dialog that shows the device settings description as read-only, unwrapped lines in a fixed-pitch
 * font, with a print button and an exit button that accepts. Attach wires it to the main window:
 * it registers a line loader and a modal show as the main window's settings viewer, and adds the
 * same command to the device menu and the command bar. The command builds the description from the
 * main window's session and shows it only when the description was written. Printing lays out the
 * memo's lines page by page.
 */
#include "main/gui/TForm6.h"

#include <QAction>
#include <QFont>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "main/gui/TForm1.h"
#include "main/gui/WindowSizes.h"
#include "main/session/SettingsReportSession.h"

namespace vorn {

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
  setObjectName("Form6");
  setWindowTitle("Hастройка прибора");
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  // Without wrapping, each description line stays on one row and its columns stay aligned; wider
  // lines scroll horizontally instead.
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font("Courier New");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  memo_->setFont(font);
  printButton_ = new QPushButton("Печать настройки", this);
  printButton_->setObjectName("BitBtn1");
  exitButton_ = new QPushButton("Выход", this);
  exitButton_->setObjectName("BitBtn2");
  connect(printButton_, &QPushButton::clicked, this, &TForm6::BitBtn1Click);
  connect(exitButton_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(printButton_);
  buttons->addWidget(exitButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_);
  layout->addLayout(buttons);
  WindowSizes::Track(this, QSize(700, 640));
}

void TForm6::LoadLines(const std::vector<std::string>& lines) {
  QStringList text;
  for (const std::string& l : lines) text << QString::fromStdString(l);
  // Lines splits on the same newline, so the round trip keeps empty lines, including an empty
  // first one.
  memo_->setPlainText(text.join('\n'));
}

QStringList TForm6::Lines() const { return memo_->toPlainText().split('\n'); }

void TForm6::Attach(TForm1& form1) {
  form1_ = &form1;
  form1.SetSettingsViewer([this](const std::vector<std::string>& lines) { LoadLines(lines); },
                          [this] { exec(); });
  auto* action = new QAction("Настройка прибора", &form1);
  action->setObjectName("deviceSettingsAction");
  // After "Подключиться", before "Мониторинг".
  form1.DeviceMenu()->insertAction(form1.MonitorAction(), action);
  connect(action, &QAction::triggered, this, [this] { N5Click(); });
  // After "Скачать архивы" in the command bar, before "Печать".
  QToolBar* bar = form1.CommandBar();
  QAction* before = form1.PrintButton();
  auto* button = new QAction(style()->standardIcon(QStyle::SP_FileDialogInfoView),
                             "Настройка прибора", &form1);
  button->setObjectName("deviceSettingsButton");
  button->setToolTip("Настройка прибора");
  bar->insertAction(before, button);
  connect(button, &QAction::triggered, this, [this] { N5Click(); });
}

bool TForm6::N5Click() {
  // Before Attach there is no main window and no session, so the command does nothing.
  if (form1_ == nullptr) {
    return false;
  }
  DeviceSession& s = *form1_->Session();
  SettingsDescription d = DescribeStoredSettings(s.Snapshot(), s.Current(), s.Ini(),
                                                 s.GetHost().dialogs, true, s.ReportHooks());
  // Any other outcome leaves the memo unchanged and shows nothing.
  if (d.outcome != SettingsDescriptionOutcome::Written) return false;
  LoadLines(d.lines);
  exec();
  return true;
}

void TForm6::BitBtn1Click() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QFont font("Courier New", 9);
  font.setStyleHint(QFont::TypeWriter);
  QPainter painter;
  if (!painter.begin(&printer)) return;
  painter.setFont(font);
  const int step = painter.fontMetrics().lineSpacing();
  const int bottom = painter.viewport().height();
  int y = step;
  for (const QString& line : Lines()) {
    // The check runs before each line is drawn. With a 14-pixel spacing and a 1000-pixel viewport,
    // baselines run 14, 28, … 994; y then becomes 1008, which is more than 1000, so the next line
    // starts a new page at 14.
    if (y > bottom) {
      printer.newPage();
      y = step;
    }
    painter.drawText(0, y, line);
    y += step;
  }
  painter.end();
}

}  // namespace vorn
