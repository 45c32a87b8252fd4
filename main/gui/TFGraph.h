#pragma once
// "Построение графиков" of an archive: a copy of the main window's active
// grid, up to eleven of its columns as line series, printing, and the
// workbook with the same graph.
#include <QDialog>
#include <array>
#include <functional>

#include "common/Host.h"
#include "main/monitor/GraphBuilder.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;

namespace vorn {

class MonitorChartView;
class TForm5;

class TFGraph : public QDialog {
  Q_OBJECT
 public:
  explicit TFGraph(Host& host, QWidget* parent = nullptr);

  // The active grid of the main window with its kind, device line, channel
  // caption and period, taken on every activation.
  void SetSource(std::function<GraphSource()> source) { source_ = std::move(source); }
  // The settings report whose identification lines the workbook quotes.
  void SetReportPath(std::function<std::string()> path) { reportPath_ = std::move(path); }
  void SetProgressWindow(TForm5* w) { progress_ = w; }

  QCheckBox* Box(int k) const { return boxes_[static_cast<size_t>(k - 1)]; }
  QLineEdit* FileName() const { return fileName_; }
  // The rows the window took from the main window's view: its own copy,
  // which the chart and the workbook are made from.
  const GraphSource& Data() const { return data_; }
  MonitorChartView* ChartView() const { return chart_; }
  const ChartModel& Model() const { return model_; }

  void FormActivate();
  void FormShow();
  void Button1Click();  // "Построить график"
  void Button2Click();  // "Распечатать"
  void Button3Click();  // "Сохранение графика в файл"
  void Button4Click();  // "Выбрать"
  // Draws the chart on a printer (or a PDF file) that was set up.
  void PrintTo(QPrinter& printer);
  // Writes the workbook to the file of the edit; false when it failed.
  bool SaveWorkbook();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::vector<int> Columns() const;

  Host& host_;
  std::function<GraphSource()> source_;
  std::function<std::string()> reportPath_;
  TForm5* progress_ = nullptr;
  GraphSource data_;
  ChartModel model_;
  std::array<QCheckBox*, kGraphBoxes> boxes_{};
  QLineEdit* fileName_ = nullptr;
  MonitorChartView* chart_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace vorn
