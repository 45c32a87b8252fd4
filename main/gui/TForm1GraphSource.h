#pragma once
// What the graph window takes from the main window: the rows of the active
// channel and archive-kind pages (the same view of the stored table), the
// device line, the channel caption and the date pickers of the period.
#include "main/monitor/GraphBuilder.h"

namespace vorn {

class TForm1;

GraphSource GraphSourceOf(const TForm1& form);

}  // namespace vorn
