#pragma once
// What every settings window shares: its caption, modality, and the place above all other
// windows when "WNDTOPCHECK" is 1.

#include <QString>
#include <string>
#include <string_view>

#include "keelbox/frame/settings.h"

class QBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;

namespace keelbox {

// Sets the caption and modality and, when the settings ask for it, keeps the window on top.
void PrepareSettingsWindow(QDialog& window, const Settings& settings, std::string_view caption);

// "확인" and "취소" added at the end of a row, named "ok" and "cancel" and bound to the
// window's accept and reject.
struct OkCancelButtons {
    QPushButton* ok;
    QPushButton* cancel;
};
OkCancelButtons AddOkCancel(QDialog& window, QBoxLayout* row);

// Shows a value in a field whose typing is limited to limit characters. A longer value read
// from the registry is shown whole: cutting it here would write the shorter one back on OK.
void ShowLimited(QLineEdit* field, const QString& text, int limit);

// Text of a field as UTF-8.
std::string Utf8Of(const QString& text);

}  // namespace keelbox
