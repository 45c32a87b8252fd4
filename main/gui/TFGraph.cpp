/*
 * Implements the graph window over a copy of an archive grid. On every show, FormActivate takes a
 * fresh GraphSource from the source callback, labels and hides the check boxes through GraphBoxes,
 * and FormShow puts the device line in the status and draws the chart. Columns() reads the ticked
 * boxes each time it is called and maps them through GraphColumns. Button1Click rebuilds the
 * ChartModel from those columns and syncs it into the chart view. PrintTo renders that view onto a
 * printer, and SaveWorkbook writes the same columns with the report's lines through
 * WriteGraphWorkbook.
 */
#include "main/gui/TFGraph.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "main/gui/MonitorChartView.h"
#include "main/gui/TForm5.h"
#include "main/gui/WindowSizes.h"

namespace vorn {

TFGraph::TFGraph(Host& host, QWidget* parent) : QDialog(parent), host_(host) {
  setObjectName("FGraph");
  setWindowTitle("Построение графиков");
  auto* v = new QVBoxLayout(this);
  auto* boxes = new QGridLayout;
  for (int k = 0; k < kGraphBoxes; ++k) {
    boxes_[static_cast<size_t>(k)] = new QCheckBox(this);
    boxes_[static_cast<size_t>(k)]->setObjectName(QString("CheckBox%1").arg(k + 1));
    // Six boxes to a grid row: the seventh box (k = 6) starts the second row at column 0.
    boxes->addWidget(boxes_[static_cast<size_t>(k)], k / 6, k % 6);
  }
  v->addLayout(boxes);
  auto* file = new QHBoxLayout;
  fileName_ = new QLineEdit(this);
  fileName_->setReadOnly(true);
  file->addWidget(fileName_, 1);
  // Creates a button with this window as parent, connects its click to the handler and adds it to
  // the given layout.
  auto button = [&](QBoxLayout* where, const char* text, void (TFGraph::*handler)()) {
    auto* b = new QPushButton(text, this);
    connect(b, &QPushButton::clicked, this, handler);
    where->addWidget(b);
  };
  button(file, "Выбрать", &TFGraph::Button4Click);
  v->addLayout(file);
  auto* actions = new QHBoxLayout;
  button(actions, "Построить график", &TFGraph::Button1Click);
  button(actions, "Распечатать", &TFGraph::Button2Click);
  button(actions, "Сохранение графика в файл", &TFGraph::Button3Click);
  v->addLayout(actions);
  chart_ = new MonitorChartView(MonitorChartView::XKind::Counter, this,
                                MonitorChartView::Background::Light);
  chart_->SetThinLongSeries(true);  // the whole archive is always shown
  chart_->setMinimumHeight(320);
  chart_->chart()->setTitle("График");
  v->addWidget(chart_, 1);
  status_ = new QLabel(this);
  v->addWidget(status_);
  // The window opens at 1180x720 unless WindowSizes has a size it was left at.
  WindowSizes::Track(this, QSize(1180, 720));
}

void TFGraph::showEvent(QShowEvent* e) {
  // The data must be copied before FormShow uses it for the status line and the chart.
  FormActivate();
  FormShow();
  QDialog::showEvent(e);
}

void TFGraph::FormActivate() {
  fileName_->setText(QDir::currentPath() + "/Report/График.xlsx");
  // With no source set, the window works on an empty GraphSource.
  data_ = source_ ? source_() : GraphSource{};
  const auto labels = GraphBoxes(data_);
  for (int k = 0; k < kGraphBoxes; ++k) {
    QCheckBox* b = boxes_[static_cast<size_t>(k)];
    const auto& label = labels[static_cast<size_t>(k)];
    b->setVisible(label.has_value());
    b->setText(label ? QString::fromStdString(*label) : QString());
    // A hidden box is also unticked, so a column ticked for earlier data cannot reach Columns().
    if (!label) b->setChecked(false);
  }
}

void TFGraph::FormShow() {
  move(0, 0);
  status_->setText(QString::fromStdString(data_.deviceLine));
  // Draws at once; with nothing ticked, the chart has no series but still carries the device line
  // as its title.
  Button1Click();
}

std::vector<int> TFGraph::Columns() const {
  std::array<bool, kGraphBoxes> ticked{};
  for (int k = 0; k < kGraphBoxes; ++k)
    ticked[static_cast<size_t>(k)] = boxes_[static_cast<size_t>(k)]->isChecked();
  return GraphColumns(data_, ticked);
}

void TFGraph::Button1Click() {
  model_ = BuildGraph(data_, Columns());
  chart_->Sync(model_);
  // Every series shows its points as size-3 markers on top of the line.
  for (int i = 0; i < chart_->SeriesCount(); ++i) {
    chart_->Series(i)->setPointsVisible(true);
    chart_->Series(i)->setMarkerSize(3);
  }
  chart_->chart()->setTitle(QString::fromStdString(data_.deviceLine));
}

void TFGraph::Button2Click() {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  // A cancelled print dialog prints nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  PrintTo(printer);
}

void TFGraph::PrintTo(QPrinter& printer) {
  // The orientation has to be set before the painter begins on the printer.
  printer.setPageOrientation(QPageLayout::Landscape);
  // The render target is the page's paintable rectangle in device pixels, moved to the origin
  // because the painter's coordinates start at that rectangle's top-left corner.
  QPainter painter(&printer);
  // The scene is drawn as vector shapes, so a PDF keeps lines, not pixels.
  chart_->render(
      &painter,
      printer.pageLayout()
          .paintRectPixels(printer.resolution())
          .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()));
}

bool TFGraph::SaveWorkbook() {
  // With no ticked column, the user is told and no file is written.
  if (Columns().empty()) {
    host_.dialogs.ShowMessageBox("Не выбран ни один параметр для графика");
    return false;
  }
  if (progress_) {
    progress_->setWindowTitle("Создание Графика в MS Excel");
    progress_->SetStatusText("Создание графика");
    progress_->show();
  }
  // Lets pending events run so that the progress window appears before the write starts.
  host_.pump.ProcessMessages();
  const std::string path = fileName_->text().toStdString();
  // Creates the target folder first, such as "Report" under the current directory or "out" in a
  // temporary one.
  QDir().mkpath(QFileInfo(fileName_->text()).absolutePath());
  std::string error;
  const GraphExportError e = WriteGraphWorkbook(
      path, data_, Columns(), ReadReportLines(reportPath_ ? reportPath_() : std::string()), &error);
  if (progress_) progress_->hide();
  // Only a failed write is reported; any other error than Ok just makes the result false.
  if (e == GraphExportError::WriteFailed) {
    host_.dialogs.ShowMessageBox("Ошибка: " + error);
  }
  return e == GraphExportError::Ok;
}

void TFGraph::Button3Click() { SaveWorkbook(); }

void TFGraph::Button4Click() {
  const QString name = QFileDialog::getSaveFileName(this, "Сохранение графика", fileName_->text(),
                                                    "Книга Excel (*.xlsx)");
  // An empty name means the chooser was cancelled, and the previous file name stays.
  if (!name.isEmpty()) fileName_->setText(name);
}

}  // namespace vorn
