/*
 * Checks the Qt dialog built over CResultListDlg. The suite creates one QApplication before any
 * widget, and each test writes 90-byte records into its own scratch folder, then builds the logic
 * object and the dialog over it. The first test reads the window title, column headers and widths,
 * cell text, alignment, icons and the totals line. The second passes a fetch callback that
 * rewrites the list file, and checks that the fetch buttons are visible only when the logic's flag
 * is true and that a click reloads the rows.
 */
#include "keelbox/results/result_list_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "keelbox/frame/recording_view.h"
#include "tests/keelbox/results/results_fixture.h"

namespace keelbox::testing {
namespace {

class ResultListDialogTest : public ::testing::Test {
protected:
    // QApplication must exist before any widget is made; argc and argv are static because
    // QApplication keeps references to them while it lives, and the instance() check keeps it to
    // one.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "result_list_dialog_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
    }
    void SetUp() override {
        // The folder is named after the running test, so no two tests share a list file.
        dir_ = ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::filesystem::path dir_;
    RecordingView view_;
};

TEST_F(ResultListDialogTest, ShowsRowsColumnsAndTotals) {
    // The lower-case name is used here and the upper-case one in the logic tests; both are read as
    // the delivery list.
    WriteBytes(dir_ / "rptedi", Record(Fetched()) + Record(Failed()));
    CResultListDlg logic(view_, dir_, ResultListKind::Delivery, true);
    ResultListDialog dialog(logic);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("EDI 배달확인 "));
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->columnCount(), 9);
    EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("상 태"));
    EXPECT_EQ(list->headerItem()->text(3), QString::fromUtf8("수신자ID"));
    EXPECT_EQ(list->columnWidth(4), 110);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // Rows keep the order of the file, so index 1 is the failed record.
    QTreeWidgetItem* failed = list->topLevelItem(1);
    EXPECT_EQ(failed->text(0), QString::fromUtf8("실패"));
    // The ten send-time digits 2007301415 are shown as yy/mm/dd-hh:mm.
    EXPECT_EQ(failed->text(4), "20/07/30-14:15");
    EXPECT_EQ(failed->text(8), "NO RECEIVER");
    // The alignment combines horizontal and vertical flags, so only the horizontal bit is tested.
    EXPECT_TRUE(failed->textAlignment(7) & Qt::AlignRight);
    EXPECT_TRUE(failed->textAlignment(1) & Qt::AlignHCenter);
    // The failure icon differs from the normal one.
    EXPECT_NE(failed->icon(0).pixmap(16, 16).toImage(),
              list->topLevelItem(0)->icon(0).pixmap(16, 16).toImage());
    // The fetched record counts in the second figure and the failed one in the third; the first
    // figure stays 0, and the total is 2.
    EXPECT_EQ(dialog.TotalsLabel()->text(),
              QString::fromUtf8("배달완료: 0건   수신완료: 1건   배달실패: 1건    총건수: 2건"));
    // A delivery list whose file exists gets a date line.
    EXPECT_FALSE(dialog.DateLabel()->text().isEmpty());
}

TEST_F(ResultListDialogTest, FetchButtonsOnlyWhenAsked) {
    std::vector<ListFetch> runs;
    CResultListDlg withButtons(view_, dir_, ResultListKind::Receipt, true, [&](ListFetch f) {
        runs.push_back(f);
        // Each fetch writes one not-fetched record to the receipt file, so the reload after the
        // click finds exactly one row.
        WriteBytes(dir_ / "RPTRECV", Record(NotFetched()));
    });
    ResultListDialog dialog(withButtons);
    // isVisible() is false for any child of a window that was never shown, so the dialog is shown
    // first.
    dialog.show();
    EXPECT_TRUE(dialog.SelectButton()->isVisible());
    EXPECT_TRUE(dialog.AllButton()->isVisible());
    // No receipt file exists before the first fetch, so the list starts empty.
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 0);
    dialog.AllButton()->click();
    EXPECT_EQ(runs, std::vector<ListFetch>{ListFetch::ReceiptAll});
    EXPECT_EQ(dialog.List()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.TotalsLabel()->text(),
              QString::fromUtf8("수신대기: 1건   수신완료: 0건   총건수: 1건"));
    dialog.OkButton()->click();
    EXPECT_FALSE(dialog.isVisible());

    // Passing false hides both fetch buttons even once the dialog is shown.
    CResultListDlg withoutButtons(view_, dir_, ResultListKind::Delivery, false);
    ResultListDialog afterSend(withoutButtons);
    afterSend.show();
    EXPECT_FALSE(afterSend.SelectButton()->isVisible());
    EXPECT_FALSE(afterSend.AllButton()->isVisible());
}

}  // namespace
}  // namespace keelbox::testing
