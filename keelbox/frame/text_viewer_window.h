#pragma once
// The text viewer's window, shared by its three uses (error list, a daily log, the notice):
// the heading, the lines and "닫기".

#include <QDialog>

#include "keelbox/frame/text_viewer.h"

class QListWidget;

namespace keelbox {

class TextViewerWindow : public QDialog {
public:
    TextViewerWindow(const ViewerPage& page, bool topMost, QWidget* parent = nullptr);

    QListWidget* Lines() const { return lines_; }

private:
    QListWidget* lines_;
};

// Shows the page modally until "닫기".
void RunTextViewerWindow(const ViewerPage& page, bool topMost, QWidget* parent);

// Loads the mode's file of the result folder and shows it; a missing or unreadable file is
// told through the view first and the window opens empty.
void ShowViewerOf(ViewerMode mode, const std::filesystem::path& file, View& view, bool topMost,
                  QWidget* parent);

}  // namespace keelbox
