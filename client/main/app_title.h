#pragma once
// The application title: caption of every message box, of the wait windows, of the about box
// and of the main window, and the prefix of the start and end log lines.

#include <QString>

namespace wardbank {

inline QString AppTitle() {
    return QStringLiteral("누리은행 아파트뱅킹 V1.3.2.6");
}

}  // namespace wardbank
