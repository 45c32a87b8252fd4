/*
 * Runs all pending Qt events once, so a long loop keeps the window responsive.
 */
#include "main/shell/ui/QtEventPump.h"

#include <QCoreApplication>

namespace vorn {

void QtEventPump::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace vorn
