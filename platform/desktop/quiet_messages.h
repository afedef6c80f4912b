#pragma once
// Qt's platform plugins warn about what a program drawing off screen cannot do (pass size hints
// to a window manager, raise a window). A command's output is read by a clerk or a scheduler's
// log, where such lines only alarm: they are dropped. Every other message of Qt goes on as
// before.

#include <QString>
#include <QtGlobal>

namespace platform::desktop {

// True for the platform's known harmless warnings.
bool IsHarmlessQtMessage(QtMsgType type, const QString& message);

// Installs the filter in front of the message handler in place, once.
void InstallQuietQtMessages();

}  // namespace platform::desktop
