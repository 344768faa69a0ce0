/*
 * Shows a message either through an installed hook or, when there is none, in a modal QMessageBox.
 */
#include "app/message_box.h"

#include <QMessageBox>

namespace kelmar::app {
namespace {

MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}

}  // namespace

// The previous hook is moved out before the new one replaces it, so a caller can hand the returned
// value back to restore it.
MessageBoxHook setMessageBoxHook(MessageBoxHook next) {
    MessageBoxHook previous = std::move(hook());
    hook() = std::move(next);
    return previous;
}

void ShowMessage(MessageKind kind, const QString& text, QWidget* owner) {
    const QString caption = QString::fromLatin1(kAppTitle);
    if (hook()) {
        // The hook is not told the owner.
        hook()(kind, caption, text);
        return;
    }
    // Windows' stop icon and Qt's critical icon are the same sign.
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.setObjectName(kind == MessageKind::Stop ? QStringLiteral("startupMessage")
                                                : QStringLiteral("errorMessage"));
    box.exec();
}

}  // namespace kelmar::app
