/*
 * Builds the graph window's input from the main window's current channel tab and its current
 * period tab. The cells come from the grid model's stored row index, not from the view, so rows
 * not yet scrolled into sight are included. The device line and the channel caption are added. The
 * two picker dates, in dd.MM.yyyy form, are added only when the pickers' range was applied.
 */
#include "main/gui/TForm1GraphSource.h"

#include <QDateEdit>
#include <QTabWidget>

#include "main/archive/ArchiveRowIndex.h"
#include "main/gui/ArchiveGridModel.h"
#include "main/gui/TForm1.h"

namespace vorn {

GraphSource GraphSourceOf(const TForm1& form) {
  GraphSource src;
  const int channel = form.ChannelTabs()->currentIndex() + 1;
  const TForm1::PeriodTab period = form.ActivePeriod(channel);
  src.kind = period;
  // The view the grid shows, read again from the stored rows: the header
  // row first, except for the "-" grid, which has none.
  const ArchiveGridModel* model = form.GridModel(channel, period);
  const ArchiveRowIndex* rows = model->Rows();
  if (!model->Dashes()) {
    std::vector<std::string> header;
    if (rows) header = rows->Head().cells[0];
    src.cells.push_back(std::move(header));
  }
  if (rows) {
    // A "-" index has its head row as a body row. Its model has no header row, so the cells come
    // out as two "-" rows.
    if (rows->Dashes()) src.cells.push_back(rows->Head().cells[0]);
    for (size_t i = 0; i < rows->RowCount(); ++i) src.cells.push_back(rows->Row(i));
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
