/*
 * Handles every pending Qt event once, then returns without waiting.
 */
#include "main/gui/QtEventPump.h"

#include <QCoreApplication>

namespace vorn {

void QtEventPump::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace vorn
