// The daily-log list window and the notice viewer on the offscreen platform: the last log is
// chosen, the buttons follow whether anything is listed, "삭제" removes the chosen logs and
// "내역보기" opens the first chosen one in the viewer.

#include "keelbox/setup/daily_log_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/recording_view.h"
#include "keelbox/frame/text_viewer_window.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

namespace fs = std::filesystem;

// Reads and closes the first viewer window that opens.
class ViewerReader {
public:
    // The fields are read right after a click returns. That works only because the viewer runs its
    // own event loop during the click, and this 10 ms timer fires inside that loop.
    ViewerReader() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* viewer = dynamic_cast<TextViewerWindow*>(w);
                // Viewers that are hidden are skipped, so a closed viewer that still exists as a
                // top-level widget is not read a second time.
                if (viewer == nullptr || !viewer->isVisible()) continue;
                caption = viewer->windowTitle().toStdString();
                objectName = viewer->objectName().toStdString();
                for (int i = 0; i < viewer->Lines()->count(); ++i)
                    lines.push_back(viewer->Lines()->item(i)->text().toStdString());
                // Clicking the viewer's own "close" button ends its loop, which lets the blocked
                // click in the test return.
                viewer->findChild<QPushButton*>("close")->click();
            }
        });
        timer_.start(10);
    }
    std::string caption, objectName;
    std::vector<std::string> lines;

private:
    // The timer lives only as long as the reader, so leaving the reader's block stops the polling.
    QTimer timer_;
};

TEST(DailyLogWindowTest, ChoosesTheLastLogAndDeletesOrShowsTheChosenOnes) {
    ASSERT_TRUE(EnsureGuiApplication());
    fs::path dir = testing::ScratchFolder("log_window");
    testing::WriteBytes(dir / "20261211.log", "[LOG 11]\r\n");
    testing::WriteBytes(dir / "20261212.log", "[LOG 12]\r\n");
    testing::WriteBytes(dir / "20241212.log", "old\r\n");
    // The fixed clock at 2026-12-12 makes the cutoff "20251212". The window therefore deletes
    // 20241212.log while it builds its list.
    platform::clock::FixedClock clock({2026, 12, 12, 9});
    RecordingView view;
    DailyLogWindow window(dir, clock, view, true);
    EXPECT_EQ(window.windowTitle().toStdString(), "처리내역 목록");
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    auto* logs = window.findChild<QListWidget*>("logs");
    auto* remove = window.findChild<QPushButton*>("delete");
    auto* show = window.findChild<QPushButton*>("view");
    ASSERT_TRUE(logs && remove && show);
    // Only the two 2026 logs remain after the old one is removed.
    ASSERT_EQ(logs->count(), 2);
    EXPECT_FALSE(fs::exists(dir / "20241212.log"));
    // Before any click, the last listed log is the one chosen.
    EXPECT_EQ(window.Chosen(), std::vector<std::string>{"20261212.log"});
    EXPECT_TRUE(remove->isEnabled() && show->isEnabled());

    // Row 0 (20261211.log) is added to the already selected row 1. The viewer opens the first
    // chosen log, so it shows "[LOG 11]" with the CRLF taken off.
    logs->item(0)->setSelected(true);
    {
        // The reader is scoped to this block so that its timer is gone before the delete step.
        ViewerReader reader;
        show->click();
        EXPECT_EQ(reader.objectName, "LogViewer");
        EXPECT_EQ(reader.caption, "처리내역");
        EXPECT_EQ(reader.lines, std::vector<std::string>{"[LOG 11]"});
    }

    logs->selectAll();
    // Deleting every row empties both the folder and the list. With nothing listed, both buttons
    // turn off, and no confirmation or message is shown.
    remove->click();
    EXPECT_EQ(logs->count(), 0);
    EXPECT_FALSE(remove->isEnabled() || show->isEnabled());
    EXPECT_TRUE(fs::is_empty(dir));
    EXPECT_TRUE(view.events.empty());
}

TEST(DailyLogWindowTest, NoticeViewerShowsTheNoticeOrSaysItIsMissing) {
    ASSERT_TRUE(EnsureGuiApplication());
    auto store = platform::registry::Store::OpenInMemory();
    ASSERT_TRUE(store);
    fs::path dir = testing::ScratchFolder("notice_window");
    Settings settings(*store, "R");
    // RESULTDIR under the user-info section names the folder where the notice viewer looks for
    // Notice.INF.
    ASSERT_TRUE(settings.WriteText(kUserInfo, "RESULTDIR", dir.string()));
    // The same run is made first with the notice file and then without it.
    for (bool present : {true, false}) {
        if (present)
            testing::WriteBytes(dir / "Notice.INF", testing::Cp("점검\t안내\r\n"));
        else
            fs::remove(dir / "Notice.INF");
        RecordingView view;
        ViewerReader reader;
        // When the file is missing, the viewer still opens, empty, and a message box says there is
        // nothing to show.
        RunNoticeViewer(settings, view, nullptr);
        EXPECT_EQ(reader.objectName, "NoticeWindow");
        EXPECT_EQ(reader.caption, "공지사항");
        EXPECT_EQ(reader.lines,
                  present ? std::vector<std::string>{"점검 안내"} : std::vector<std::string>{});
        EXPECT_EQ(
            view.Texts(RecordingView::Kind::MessageBox),
            present ? std::vector<std::string>{} : std::vector<std::string>{"내역이 없습니다."});
    }
}

}  // namespace
}  // namespace keelbox
