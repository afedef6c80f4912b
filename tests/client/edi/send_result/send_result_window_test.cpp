// The send-result window offscreen over a list file of three lines: fixed size, headings and
// column widths, the lines and the detail panel of the selected one, one load on the first
// activation only, " 재수신", and counts and amounts that are never cut.

#include "client/edi/send_result/send_result_window.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "client/edi/send_result/unclear_panel.h"
#include "client/transfer/grid_columns.h"
#include "send_result_fixture.h"

namespace {

using namespace wardbank;

// Drives the send-result window offscreen and checks its layout, list, detail panel, re-receive
// button and panel of unclear sends against the list files and batches each test writes. SetUp
// opens the fixture's database and builds the window with a re-receive callback; the callback
// counts its calls and returns whatever `receiveAnswer` holds at that moment. The tests must write
// any list file before calling `Open`, because the window loads the list on its first activation.
// `messages_` records every box the window shows and supplies the answers to its questions.
class SendResultWindow : public wbtest::SendResultFixture {
protected:
    void SetUp() override {
        SendResultFixture::SetUp();
        OpenDatabase();
        // The callback stands in for a real re-receive. Each click on " 재수신" increments
        // `receiveCalls`, and the window's reaction depends on the `receiveAnswer` set just before
        // the click.
        window = std::make_unique<TfmSendResult>(dm_, messages_, resultFolder_, [this] {
            ++receiveCalls;
            return receiveAnswer;
        });
    }
    // Reads the list file named by `WB_FIXTURE_RPTEDI` and passes its bytes to `WriteList` with
    // the given modification time. The status line later shows that time, so 09:05:07 here appears
    // as "2006-12-20 09:05:07 현재".
    void CopyFixture(const QDateTime& modified) {
        QFile fixture(qEnvironmentVariable("WB_FIXTURE_RPTEDI"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        WriteList(fixture.readAll(), modified);
    }
    // Shows the window and lets its first activation run.
    void Open() {
        window->show();
        // Either outcome of the first activation ends the wait: loaded records, or a message box
        // such as the one for a missing file. Testing their sum against zero covers both outcomes.
        QTRY_VERIFY(window->Inquiry().Records().size() + messages_.boxes.size() > 0);
    }
    QString Text(const char* label) { return window->findChild<QLabel*>(label)->text(); }
    QTableView* Grid() { return window->findChild<QTableView*>("ResultGrid"); }
    QString Cell(int row, int column) {
        return Grid()->model()->index(row, column).data().toString();
    }

    std::unique_ptr<TfmSendResult> window;
    int receiveCalls = 0;
    bool receiveAnswer = false;
};

TEST_F(SendResultWindow, ShowsTheListAndTheDetailOfTheSelectedLine) {
    CopyFixture(QDateTime(QDate(2006, 12, 20), QTime(9, 5, 7)));
    // The size is checked before the window is shown. Equal minimum and maximum sizes mean the
    // user cannot resize it.
    EXPECT_EQ(window->size(), QSize(550, 351));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(window->windowTitle(), "송신 결과 조회");
    EXPECT_EQ(Text("TitleLabel"), "최근 송신 내역 :");
    // Nothing is read until the window is first activated, so a list file already on disk does not
    // fill the labels yet.
    EXPECT_EQ(Text("CountLabel"), "자료 없음");  // nothing loaded before the first activation
    QTableView* grid = Grid();
    const int widths[] = {69, 84, 123, 128, 75, 57};
    const char* headings[] = {"정보명",      "수신자 ID", "송 신 시 각",
                              "수 신 시 각", "건 수",     "상 태"};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(grid->horizontalHeader()->sectionSize(c), widths[c]);
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
    }
    EXPECT_EQ(grid->verticalHeader()->defaultSectionSize(), 18);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    Open();
    // The fixture's list has three lines, one row per line, in file order.
    ASSERT_EQ(grid->model()->rowCount(), 3);
    const QStringList rows[] = {
        {"AP300", "NRB0000", "2005-01-02  15:30", "2005-01-02  16:02", "10", "정 상"},
        {"ABZIP001", "HELPDESK1", "1999-12-31  23:59", "", "", "정 상"},
        {"AP300", "APT0099", "2006-12-20  09:05", "", "14", "오 류"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(Cell(r, c), rows[r][c]) << r << "," << c;
    // Counts are right-aligned and times are centred; both keep vertical centring.
    EXPECT_EQ(grid->model()->index(0, 4).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(grid->model()->index(0, 3).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignHCenter | Qt::AlignVCenter));

    // The first line is selected and shown; the status line and the box give the file's time.
    EXPECT_EQ(Text("CountLabel"), "1 / 3");
    // Opening the window selects the first row and fills the detail labels from it, without any
    // click.
    EXPECT_EQ(Text("WorkLabel"), "아파트뱅킹 (푸른마을관리사무소, APT0001)");
    EXPECT_EQ(Text("RecvIDLabel"), "NRB0000");
    EXPECT_EQ(Text("RecvNameLabel"), "누리은행 전산부");
    EXPECT_EQ(Text("RecvCntLabel"), "1");
    EXPECT_EQ(Text("DataCntLabel"), "10");
    EXPECT_EQ(Text("DataSizeLabel"), "1,000");
    EXPECT_EQ(Text("StateLabel"), "정상 처리");
    EXPECT_EQ(Text("StatusLabel"), "2006-12-20 09:05:07 현재 송신결과 내역");
    // Exactly one box is shown on load, and it carries the list file's modification time.
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::FileTimeText("2006-12-20 09:05:07")});

    // A click on a line moves the count and the detail panel with it.
    const QRect third = grid->visualRect(grid->model()->index(2, 0));
    // Clicking the centre of the third row's first cell selects the whole row, because the grid
    // selects by rows.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(Text("CountLabel"), "3 / 3");
    EXPECT_EQ(Text("WorkLabel"), "아파트뱅킹 (푸른마을관리사무소, APT0001)");
    EXPECT_EQ(Text("RecvNameLabel"), "일반 이용자");
    EXPECT_EQ(Text("RecvCntLabel"), "12,345");
    EXPECT_EQ(Text("DataCntLabel"), "14");
    EXPECT_EQ(Text("DataSizeLabel"), "1,280");
    EXPECT_EQ(Text("StateLabel"), "수신자없음");
    // Up from row 3 moves to row 2, whose count cell is empty. The empty cell gives the empty
    // `DataCntLabel` checked below.
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(Text("CountLabel"), "2 / 3");
    EXPECT_EQ(Text("WorkLabel"), "DB 자료보내기 (장애처리용)");
    EXPECT_EQ(Text("RecvNameLabel"), "아던트 HELP-DESK");
    EXPECT_EQ(Text("DataCntLabel"), "");

    // Activated again (hidden and shown), the window keeps its list and says nothing more.
    window->hide();
    window->show();
    // Pending events are processed so that the second activation can run. The box count then
    // proves that the list was not loaded again.
    QCoreApplication::processEvents();
    EXPECT_EQ(messages_.boxes.size(), 1u);
}

TEST_F(SendResultWindow, MissingListAndReReceive) {
    // No list file was written, so `Open` returns once the missing-file box appears, with no
    // records loaded.
    Open();
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::NoFileText()});
    EXPECT_EQ(Grid()->model()->rowCount(), 0);
    EXPECT_EQ(Text("CountLabel"), "자료 없음");
    EXPECT_EQ(Text("WorkLabel"), "");
    EXPECT_EQ(Text("StatusLabel"), "");

    auto* receive = window->findChild<QPushButton*>("BtnReReceive");
    EXPECT_EQ(receive->text(), " 재수신");
    // The boxes are cleared so that the next check sees only the boxes caused by the click.
    messages_.boxes.clear();
    receive->click();
    // The callback returned false, so the window reports a failed re-receive and leaves the grid
    // empty.
    EXPECT_EQ(receiveCalls, 1);
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{wbtest::ReReceiveFailedText()});

    // A fetched list shows at once, with the time of the new file.
    CopyFixture(QDateTime::currentDateTime());
    messages_.boxes.clear();
    receiveAnswer = true;
    receive->click();
    EXPECT_EQ(receiveCalls, 2);
    EXPECT_EQ(Grid()->model()->rowCount(), 3);
    EXPECT_EQ(Text("CountLabel"), "1 / 3");
    EXPECT_FALSE(Text("StatusLabel").isEmpty());
    // Only the number of boxes is checked here; the status line already shows that the new file's
    // time was read.
    ASSERT_EQ(messages_.boxes.size(), 1u);

    auto* closeButton = window->findChild<QPushButton*>("BtnClose");
    EXPECT_EQ(closeButton->text(), " 닫 기");
    // " 닫 기" hides the window rather than destroying it, so `window` stays valid for teardown.
    closeButton->click();
    EXPECT_FALSE(window->isVisible());
}

// The grid does not scroll: a count of eleven digits shows whole in "건 수", the other columns
// giving up width; the unclear sends beside it show their counts and amounts whole too.
TEST_F(SendResultWindow, CountsAndAmountsShowWhole) {
    std::string line(80, ' ');
    // Writes text at a 1-based column of the 80-character line. For example, put(4, "AP300") fills
    // indices 3–7, so each field lands where the list format expects it.
    const auto put = [&line](std::size_t first, std::string_view text) {
        line.replace(first - 1, text.size(), text);
    };
    put(1, "001");
    put(4, "AP300");
    put(21, "NRB0000");
    put(32, "0501021530");
    put(43, "0501021602");
    put(54, "1");
    put(60, "999999999999");
    // A single CRLF-terminated line gives a one-row list.
    WriteList(QByteArray::fromStdString(line + "\r\n"),
              QDateTime(QDate(2006, 12, 20), QTime(9, 5)));
    // Batch 7 carries a count of five digits and an amount of eleven digits, so the panel's
    // columns must fit long grouped numbers.
    QSqlQuery q(dm_.Database());
    ASSERT_TRUE(
        q.exec("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo, TotMoney) "
               "VALUES (7, 'APT0001', '2026-12-13', 1, 12345, 12345678900)"));
    SendJournal journal(dm_);
    QString error;
    // Beginning a send for batch 7 and closing it as Unclear leaves that batch's last send
    // unclear, which `ShowUnclearSends` then lists.
    ASSERT_TRUE(journal.Begin({7}, "d", QDateTime::currentDateTime(), &error));
    ASSERT_TRUE(journal.Close({7}, TJournalState::Unclear, QDateTime::currentDateTime(), &error));

    Open();
    ASSERT_EQ(Grid()->model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 4), "12499999997");
    // Comparing the shown text with the model's text requires the "건 수" column to be wide enough
    // that the long count is not elided.
    EXPECT_EQ(ShownCellText(Grid(), 0, 4), Cell(0, 4));
    window->ShowUnclearSends(dm_, messages_);
    ASSERT_NE(window->UnclearPanel(), nullptr);
    // Events are processed so the panel is laid out before its cells' shown text is read.
    QCoreApplication::processEvents();
    const QTableWidget* unclear = window->UnclearPanel()->Grid();
    ASSERT_EQ(unclear->rowCount(), 1);
    EXPECT_EQ(ShownCellText(unclear, 0, 2), "12,345");
    EXPECT_EQ(ShownCellText(unclear, 0, 3), "12,345,678,900");
}

// Batches whose last send is unclear stand beside the list; the office records which arrived.
TEST_F(SendResultWindow, UnclearSendsAreShownBesideTheListAndResolvedThere) {
    CopyFixture(QDateTime(QDate(2006, 12, 20), QTime(9, 5, 7)));
    // No batch has an unclear send yet, so no panel is created and the window keeps 550×351.
    window->ShowUnclearSends(dm_, messages_);
    EXPECT_EQ(window->UnclearPanel(), nullptr);  // none open: the window keeps its size
    EXPECT_EQ(window->size(), QSize(550, 351));

    QSqlQuery q(dm_.Database());
    // Two batches of 2 items and 30,000 each; after the journal marks both unclear, each becomes
    // one row of the panel.
    for (int id : {7, 8}) {
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, "
                                          "TotNo, TotMoney) VALUES (%1, 'APT0001', "
                                          "'2026-12-13', 1, 2, 30000)")
                               .arg(id)));
    }
    SendJournal journal(dm_);
    QString error;
    ASSERT_TRUE(journal.Begin({7, 8}, "d", QDateTime::currentDateTime(), &error));
    ASSERT_TRUE(
        journal.Close({7, 8}, TJournalState::Unclear, QDateTime::currentDateTime(), &error));

    window->ShowUnclearSends(dm_, messages_);
    TUnclearSendsPanel* panel = window->UnclearPanel();
    ASSERT_NE(panel, nullptr);
    // The panel opens beside the list, so the window grows wider than 550.
    EXPECT_GT(window->width(), 550);
    ASSERT_EQ(panel->Grid()->rowCount(), 2);
    EXPECT_EQ(panel->Grid()->item(0, 0)->text(), "7");
    EXPECT_EQ(panel->Grid()->item(0, 3)->text(), "30,000");

    // The first answer is No, so the question is asked and recorded but batch 7 stays in the panel
    // with its State unchanged.
    messages_.answers = {Answer::No};  // asked first; No changes nothing
    QTest::mouseClick(panel->DeliveredButton(), Qt::LeftButton);
    EXPECT_EQ(messages_.Texts().back(), ResolveQuestion(7, true));
    EXPECT_EQ(panel->Grid()->rowCount(), 2);

    messages_.answers = {Answer::Yes};
    // With Yes, batch 7 is marked delivered: its row leaves the panel, batch 8 moves to the top,
    // and Apt1.State becomes 2.
    QTest::mouseClick(panel->DeliveredButton(), Qt::LeftButton);
    EXPECT_EQ(messages_.Texts().back(), ResolvedNote(7, true));
    ASSERT_EQ(panel->Grid()->rowCount(), 1);
    EXPECT_EQ(panel->Grid()->item(0, 0)->text(), "8");
    ASSERT_TRUE(q.exec("SELECT State FROM Apt1 WHERE AptID = 7") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);

    messages_.answers = {Answer::Yes};
    // Batch 8 marked not delivered keeps State 1. With no rows left the Delivered button is
    // disabled, and the journal has no open batches.
    QTest::mouseClick(panel->NotDeliveredButton(), Qt::LeftButton);
    EXPECT_EQ(panel->Grid()->rowCount(), 0);
    EXPECT_FALSE(panel->DeliveredButton()->isEnabled());
    EXPECT_TRUE(journal.OpenBatches().empty());
    ASSERT_TRUE(q.exec("SELECT State FROM Apt1 WHERE AptID = 8") && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

}  // namespace
