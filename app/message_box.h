// The program's message boxes (caption "tavena", OK), through one hook so
// tests can answer them without a screen.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kelmar::app {

inline constexpr char kAppTitle[] = "tavena";

enum class MessageKind { Stop, Critical };

// Shows text; returns when the box is closed. The default hook runs a modal
// QMessageBox with the stop (critical) icon and an OK button.
using MessageBoxHook =
    std::function<void(MessageKind kind, const QString& caption, const QString& text)>;

// Installs a hook (an empty one restores the default); returns the one before.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);

void ShowMessage(MessageKind kind, const QString& text, QWidget* owner = nullptr);

}  // namespace kelmar::app
