#include "ui/wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace kelmar::ui {

void WaitCursor(bool on) {
    if (on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (QGuiApplication::overrideCursor())
        // Pages no composer produced load too; with nothing on, nothing to undo.
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace kelmar::ui
