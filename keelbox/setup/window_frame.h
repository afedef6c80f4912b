#pragma once
// What every settings window shares: its caption, modality, and the place above all other
// windows when "WNDTOPCHECK" is 1.

#include <QString>
#include <string>
#include <string_view>

#include "keelbox/frame/settings.h"

class QDialog;

namespace keelbox {

// Sets the caption and modality and, when the settings ask for it, keeps the window on top.
void PrepareSettingsWindow(QDialog& window, const Settings& settings, std::string_view caption);

// Text of a field as UTF-8.
std::string Utf8Of(const QString& text);

}  // namespace keelbox
