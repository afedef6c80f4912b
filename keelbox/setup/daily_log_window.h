#pragma once
// The daily-log list window (LogDisplay): the logs of the result folder, "삭제" for the chosen
// ones, "내역보기" for the first chosen one in the text viewer, and "종료".

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"
#include "platform/clock/clock.h"

class QListWidget;
class QPushButton;

namespace keelbox {

class DailyLogWindow : public QDialog {
public:
    DailyLogWindow(std::filesystem::path resultDir, const platform::clock::Clock& clock, View& view,
                   bool topMost, QWidget* parent = nullptr);

    // Lists the folder again (deleting logs older than a year) and chooses the last log.
    void Relist();
    void DeleteChosen();
    void ViewChosen();

    // The chosen logs in list order.
    std::vector<std::string> Chosen() const;

private:
    std::filesystem::path resultDir_;
    const platform::clock::Clock& clock_;
    View& view_;
    bool topMost_;
    QListWidget* logs_;
    QPushButton* delete_;
    QPushButton* view_button_;
};

// The window over the settings' result folder, run modally.
void RunDailyLogWindow(const Settings& settings, View& view, QWidget* parent);

// The notice of the settings' result folder in the text viewer, run modally.
void RunNoticeViewer(const Settings& settings, View& view, QWidget* parent);

}  // namespace keelbox
