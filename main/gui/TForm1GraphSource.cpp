#include "main/gui/TForm1GraphSource.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>

#include "main/gui/TForm1.h"

namespace vorn {

GraphSource GraphSourceOf(const TForm1& form) {
  GraphSource src;
  const int channel = form.ChannelTabs()->currentIndex() + 1;
  const TForm1::PeriodTab period = form.ActivePeriod(channel);
  src.kind = period;
  const QTableWidget* grid = form.Grid(channel, period);
  // The archive grids keep their header row in the header; a grid without
  // a table shows its cells only.
  if (!grid->horizontalHeader()->isHidden()) {
    std::vector<std::string> header;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->horizontalHeaderItem(c);
      header.push_back(item ? item->text().toStdString() : std::string());
    }
    src.cells.push_back(std::move(header));
  }
  for (int r = 0; r < grid->rowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->item(r, c);
      row.push_back(item ? item->text().toStdString() : std::string());
    }
    src.cells.push_back(std::move(row));
  }
  src.deviceLine = form.StatusText().toStdString();
  src.channelCaption = form.ChannelTabs()->tabText(channel - 1).toStdString();
  src.periodOn = form.PeriodShown();
  if (src.periodOn) {
    src.fromDate = form.FromPicker()->date().toString("dd.MM.yyyy").toStdString();
    src.toDate = form.ToPicker()->date().toString("dd.MM.yyyy").toStdString();
  }
  return src;
}

}  // namespace vorn
