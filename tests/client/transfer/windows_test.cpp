// The batch list and detail windows offscreen: enable rules, focus, shared commands, the
// keyboard path of continuous editing, what closing writes and amounts that are never cut.

#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <functional>
#include <memory>

#include "client/main/main_window.h"
#include "client/main/pictures.h"
#include "client/settings/edi_config.h"
#include "client/settings/paths.h"
#include "client/transfer/batch_dialogs.h"
#include "client/transfer/batch_window.h"
#include "client/transfer/detail_window.h"
#include "client/transfer/grid_columns.h"
#include "client/transfer/grid_layout.h"
#include "client/transfer/group_detail_window.h"
#include "client/transfer/group_window.h"
#include "client/transfer/record_window.h"
#include "platform/registry/registry.h"
#include "tests/client/main/test_support.h"
#include "tests/client/transfer/window_fixture.h"

namespace wardbank {
namespace {

class MemoryLayouts : public GridLayoutStore {
public:
    QByteArray Load(const QString& section) const override { return kept.value(section); }
    void Save(const QString& section, const QByteArray& layout) override { kept[section] = layout; }
    QMap<QString, QByteArray> kept;
};

class WindowsTest : public wbtest::WindowFixture {
protected:
    MemoryLayouts layouts_;
};

// Every cell of the columns shows the model's whole text.
void ExpectWhole(const QTableView* grid, const QList<int>& columns, const char* when) {
    const QAbstractItemModel* model = grid->model();
    for (int column : columns)
        for (int row = 0; row < model->rowCount(); ++row)
            EXPECT_EQ(ShownCellText(grid, row, column).toStdString(),
                      model->index(row, column).data().toString().toStdString())
                << when << ", row " << row << ", column " << column;
}

// A grid's amount column dragged narrower than its widest amount: the amounts that no longer
// fit lose their first digits behind "…" and show the whole amount as tool tip.
void ExpectCutOnTheLeft(QTableView* grid, int column) {
    grid->horizontalHeader()->resizeSection(column, NeededColumnWidth(grid, column) / 2);
    int cut = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString whole = grid->model()->index(row, column).data().toString();
        const QString shown = ShownCellText(grid, row, column);
        if (shown == whole) continue;
        ++cut;
        EXPECT_TRUE(shown.startsWith(QStringLiteral("…"))) << shown.toStdString();
        EXPECT_GT(shown.size(), 1) << whole.toStdString();
        EXPECT_TRUE(whole.endsWith(shown.mid(1))) << shown.toStdString();
        EXPECT_EQ(CellToolTip(grid, row, column).toStdString(), whole.toStdString());
    }
    EXPECT_GT(cut, 0) << "column " << column;
}

// The amounts of every grid of the batch and group windows show whole: when the window
// opens, when it opens again on a layout kept with narrow columns, and when a working window
// enters the main window and takes its font, then a larger one; so does the batch window's
// date. Names that are not kept whole are cut on the right.
TEST_F(WindowsTest, AmountsAreNeverShownCut) {
    const QString longName = QStringLiteral("푸른마을아파트입주자대표회의관리사무소");
    Exec(QStringLiteral("UPDATE UserCode SET Name = '%1'").arg(longName));
    const int batch = AddBatch(1, "2026-12-13", {{"11", 426000}, {"35", 12345678900}});
    AddBatch(1, "2026-12-14", {{"11", 426000}});
    Exec(
        "INSERT INTO GroupAp1 (GroupName, AptID, GiganID, FileGubun, BankCode, MoBankNo, "
        "IcheDate, IcheEDate, Pass, State, TotNo, TotMoney) VALUES ('관리비', 1, 'APT0001', "
        "'11', '11', '351-22-0012345', '2026-12-20', '2026-12-20', 'pw12', 1, 2, 12346104900)");
    for (qint64 money : {qint64(426000), qint64(12345678900)})
        Exec(QStringLiteral("INSERT INTO GroupAp2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, "
                            "IcheYebu, State, DataNo, Bigo, Dong, Ho) VALUES (1, '11', "
                            "'123456-78-90123', '2026-12-20', %1, 'Z', 1, 1, '홍길동', '101', "
                            "'101')")
                 .arg(money));
    BatchDetail failedRowsOf(Context(), batch, 5000000);
    failedRowsOf.Open();
    TBatchTotals totals;
    totals.TotNo = 12345, totals.TotMon = 12345678900;
    totals.JunNo = 1, totals.JunMon = 426000;

    struct Case {
        const char* window;
        std::function<QWidget*()> open;
        QList<int> whole;     // numbers, accounts and the names kept whole
        int cutName;          // a name column left at its width, or -1
        int dragged;          // an amount column the user can drag narrower, or -1 (stretched)
        const char* section;  // where the layout is kept, or none
        bool working;         // a working window of the main window, which takes its font
    };
    const Case cases[] = {
        {"batch list",
         [&] { return new TfmApt1(Context(), FixedAmountLimit(5000000), &layouts_); },
         {0, 1, 2},
         -1,
         2,
         "Apt1",
         true},
        {"batch rows",
         [&] { return new TfmApt2(Context(), batch, 5000000, TDetailSort::None, &layouts_); },
         {0, 5},
         -1,
         5,
         "Apt2",
         false},
        {"failed rows",
         [&] { return new TfmFailedRows(failedRowsOf); },
         {1, 4},
         -1,
         4,
         nullptr,
         false},
        {"group list",
         [&] { return new TfmGroupApt1(Context(), FixedAmountLimit(5000000), &layouts_); },
         {3, 4},
         2,
         -1,
         "GroupApt1",
         true},
        {"group rows",
         [&] { return new TfmGroupApt2(Context(), 1, 5000000, &layouts_); },
         {5, 7},
         -1,
         -1,
         "GroupApt2",
         false},
        {"result totals",
         [&] { return new TfmResultView(totals); },
         {0, 1},
         -1,
         -1,
         nullptr,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> window(c.open());
        Activate(window.get());
        auto* grid = window->findChild<QTableView*>();
        ASSERT_TRUE(grid);
        ASSERT_GT(grid->model()->rowCount(), 0);
        ExpectWhole(grid, c.whole, "opened");
        if (c.cutName >= 0) {
            const QString shown = ShownCellText(grid, 0, c.cutName);
            EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            EXPECT_TRUE(longName.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_EQ(CellToolTip(grid, 0, c.cutName).toStdString(), longName.toStdString());
        }
        if (c.section) {
            for (int column : c.whole)
                grid->horizontalHeader()->resizeSection(column, 20);
            window->close();
            ASSERT_TRUE(layouts_.kept.contains(c.section));
            window.reset(c.open());
            Activate(window.get());
            grid = window->findChild<QTableView*>();
            ExpectWhole(grid, c.whole, "opened on a narrow layout");
        }
        if (c.dragged >= 0) ExpectCutOnTheLeft(grid, c.dragged);
        if (c.working) {
            // The main window's font, then a larger one.
            QMdiArea frame;
            frame.setFont(KoreanFont(13));
            frame.resize(1000, 700);
            frame.show();
            frame.addSubWindow(window.release())->show();
            ExpectWhole(grid, c.whole, "in the main window's font");
            if (auto* date = frame.findChild<QDateEdit*>("edIcheDate")) {
                QCoreApplication::processEvents();
                // The line edit's margins of two pixels and the cursor beside the date.
                const auto* line = date->findChild<QLineEdit*>();
                const double text = QFontMetricsF(line->font()).horizontalAdvance(line->text());
                EXPECT_GE(line->width(), std::ceil(text) + 2 * 2 + 1);
            }
            frame.setFont(KoreanFont(20));
            ExpectWhole(grid, c.whole, "in a larger font");
        }
    }
}

// A layout kept with a narrow amount column comes back with the column as wide as its amounts.
TEST_F(WindowsTest, ARestoredLayoutWidensTheAmountColumn) {
    QStandardItemModel model(1, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("관리비")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("12,345,678,900")));
    QTableView grid;
    grid.setModel(&model);
    KeepNumbersWhole(&grid, {1});
    grid.horizontalHeader()->resizeSection(1, 10);
    KeepGridLayout(&grid, &layouts_, "Rows");
    RestoreGridLayout(&grid, &layouts_, "Rows");
    EXPECT_EQ(ShownCellText(&grid, 0, 1).toStdString(), "12,345,678,900");
}

TEST_F(WindowsTest, TheAmountLimitIsReadEachTimeADetailWindowOpens) {
    AddBatch(1, "2026-12-13", {{"11", 1000}});
    qint64 limit = 5000000;  // as Firm.ini says now; the office may change it at any time
    TfmApt1 window(
        Context(), [&limit] { return limit; }, &layouts_);
    Activate(&window);
    std::vector<qint64> seen;
    for (qint64 now : {qint64(5000000), qint64(7000000)}) {
        limit = now;
        QTimer::singleShot(0, [&seen] {
            auto* detail = qobject_cast<TfmApt2*>(QApplication::activeModalWidget());
            ASSERT_TRUE(detail);
            seen.push_back(detail->Logic().AmountLimit());
            detail->BtnCloseClick();
        });
        window.BtnDetailClick();
    }
    EXPECT_EQ(seen, (std::vector<qint64>{5000000, 7000000}));
}

TEST_F(WindowsTest, BatchListBrowseAndEditStates) {
    AddBatch(1, "2026-12-13", {{"11", 1000}});
    AddBatch(2, "2026-12-10", {{"11", 1000}});
    TfmApt1 window(Context(), FixedAmountLimit(5000000), &layouts_);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("아파트뱅킹-관리사무소정보"));
    auto* date = window.findChild<QDateEdit*>("edIcheDate");
    auto* bigo = window.findChild<QLineEdit*>("edBigo");
    EXPECT_FALSE(date->isEnabled());
    EXPECT_TRUE(Command(&window, "BtnEdit")->isEnabled());
    EXPECT_FALSE(Command(&window, "BtnSave")->isEnabled());
    // Printing of the batch and of the list is offered.
    EXPECT_TRUE(Command(&window, "BtnPrint")->isEnabled());
    EXPECT_TRUE(Command(&window, "mnuListPrint")->isEnabled());
    // The toolbar and the context menu run the very same commands.
    EXPECT_TRUE(window.PopupMenu()->actions().contains(Command(&window, "BtnEdit")));

    SetGridCurrentRow(window.Grid(), 1);  // the sent batch cannot be edited
    EXPECT_FALSE(Command(&window, "BtnEdit")->isEnabled());
    SetGridCurrentRow(window.Grid(), 0);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(window.Logic().Editing());
    EXPECT_TRUE(date->isEnabled());
    EXPECT_TRUE(date->hasFocus());
    EXPECT_FALSE(window.Grid()->isEnabled());
    EXPECT_FALSE(Command(&window, "BtnClose")->isEnabled());

    date->setDate(QDate(2027, 1, 5));  // beyond today + 20: refused, still editing
    window.BtnSaveClick();
    EXPECT_TRUE(window.Logic().Editing());
    EXPECT_TRUE(date->hasFocus());
    date->setDate(QDate(2026, 12, 24));
    bigo->setText(QStringLiteral("성탄 관리비"));
    QTest::keyClick(bigo, Qt::Key_Return);  // Enter saves
    EXPECT_FALSE(window.Logic().Editing());
    EXPECT_EQ(Scalar("SELECT IcheDate || Bigo FROM Apt1 WHERE AptID = 1").toString(),
              QStringLiteral("2026-12-24성탄 관리비"));
    EXPECT_TRUE(window.Grid()->isEnabled());

    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    bigo->setText(QStringLiteral("버릴 내용"));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.Logic().Editing());
    EXPECT_EQ(bigo->text(), QStringLiteral("성탄 관리비"));
}

TEST_F(WindowsTest, BatchListGridShowsStatesAndDoubleClickFlipsThem) {
    AddBatch(1, "2026-12-13", {{"11", 1000}, {"12", 234567}});
    TfmApt1 window(Context(), FixedAmountLimit(5000000), &layouts_);
    Activate(&window);
    QAbstractItemModel* model = window.Grid()->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("푸른마을관리사무소"));
    EXPECT_EQ(model->index(0, 2).data().toString(), "235,567");
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("송신대기"));
    messages_.answers = {Answer::Yes};
    window.GridDblClick(0);
    EXPECT_EQ(model->index(0, 6).data().toString(), QStringLiteral("송신불가"));
    // The group menu holds its one placeholder entry.
    auto* groups = window.findChild<QMenu*>("GroupMenu");
    ASSERT_EQ(groups->actions().size(), 1);
    EXPECT_EQ(groups->actions()[0]->text(), QStringLiteral("없 음"));
    groups->actions()[0]->trigger();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt1").toInt(), 1);
    // The sort entries carry one check mark between them.
    auto* sorts = window.findChild<QMenu*>("SortMenu");
    sorts->actions()[2]->trigger();
    EXPECT_TRUE(sorts->actions()[2]->isChecked());
    EXPECT_FALSE(sorts->actions()[0]->isChecked());
    window.close();
    EXPECT_TRUE(layouts_.kept.contains("Apt1"));
}

TEST_F(WindowsTest, DetailContinuousEditingByKeyboardAndClosingRecount) {
    const int id = AddBatch(-1, "2026-12-13", {{"11", 1}, {"11", 2}, {"35", 3}});
    TfmApt2 window(Context(), id, 5000000, TDetailSort::None, &layouts_);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("아파트뱅킹-푸른마을관리사무소 이체자료"));
    // 동 and 호 read as one address and are aligned alike.
    const QAbstractItemModel* rows = window.Grid()->model();
    const auto alignmentOf = [rows](const QString& title) {
        for (int c = 0; c < rows->columnCount(); ++c)
            if (rows->headerData(c, Qt::Horizontal).toString() == title)
                return rows->index(0, c).data(Qt::TextAlignmentRole).toInt();
        return -1;
    };
    EXPECT_NE(alignmentOf(QStringLiteral("동")), -1);
    EXPECT_EQ(alignmentOf(QStringLiteral("동")), alignmentOf(QStringLiteral("호")));
    QLineEdit* amount = window.AmountEditor();
    EXPECT_FALSE(amount->isEnabled());
    Command(&window, "BtnContinuous")->setChecked(true);
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(amount->hasFocus());
    EXPECT_FALSE(window.Grid()->isEnabled());
    for (const char* typed : {"10000", "20000", "30000"}) {
        ASSERT_TRUE(amount->hasFocus()) << typed;
        EXPECT_EQ(amount->selectedText(), amount->text());  // the old amount is overtyped
        QTest::keyClicks(amount, QString::fromLatin1(typed));
        QTest::keyClick(amount, Qt::Key_Return);
    }
    EXPECT_FALSE(window.Logic().Editing());  // past the last row: browse again
    EXPECT_EQ(Column("SELECT IcheMoney FROM Apt2 ORDER BY Apt2ID"),
              QStringList({"10000", "20000", "30000"}));
    window.BtnCloseClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT State||'|'||TotNo||'|'||TotMoney||'|'||E1JunNo FROM "
                                    "Apt1 WHERE AptID = %1")
                         .arg(id))
                  .toString(),
              "1|3|60000|1");
}

TEST_F(WindowsTest, DetailCloseBoxDuringAnEditSkipsTheRecount) {
    const int id = AddBatch(-1, "2026-12-13", {{"11", 1}});
    TfmApt2 window(Context(), id, 5000000, TDetailSort::None, &layouts_);
    Activate(&window);
    window.BtnEditClick();
    ASSERT_TRUE(window.Logic().Editing());
    window.close();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT State FROM Apt1 WHERE AptID = %1").arg(id)).toInt(),
              -1);
}

TEST_F(WindowsTest, DetailFailedRowsWindowCountsRows) {
    const int id = AddBatch(3, "2026-12-13", {{"11", 1}, {"35", 2}, {"11", 3}});
    Exec("UPDATE Apt2 SET IcheYebu = 'Y'");
    Exec("UPDATE Apt2 SET IcheYebu = 'X', ResultID = '0003' WHERE DataNo = 2");
    TfmApt2 window(Context(), id, 5000000, TDetailSort::None, &layouts_);
    TfmFailedRows failed(window.Logic(), &window);
    auto* grid = failed.findChild<QTableView*>("DBGrid1");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("누리은행"));
    EXPECT_EQ(grid->model()->index(0, 5).data().toString(), QStringLiteral("해지된 계좌"));
    EXPECT_EQ(failed.findChild<QLabel*>("lblRequested")->text(), "3");
    EXPECT_EQ(failed.findChild<QLabel*>("lblFailed")->text(), "1");
}

// The result view accounts for every row: 당 행, 타 행 and 이체불능 add up to 전 체.
TEST_F(WindowsTest, ResultViewShowsWhereEveryRowWent) {
    TBatchTotals totals;
    totals.TotNo = 5, totals.TotMon = 500000;
    totals.JunNo = 2, totals.JunMon = 200000;
    totals.SucNo = 2, totals.SucMon = 230000;
    TfmResultView view(totals);
    auto* grid = view.findChild<QTableWidget*>("ResultGrid");
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 4);
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r)
        rows << grid->verticalHeaderItem(r)->text() + "|" + grid->item(r, 0)->text() + "|" +
                    grid->item(r, 1)->text();
    EXPECT_EQ(rows, QStringList({"전  체|5|500,000", "당  행|2|200,000", "타  행|2|230,000",
                                 "이체불능|1|70,000"}));
}

TEST_F(WindowsTest, MainWindowOpensTheBatchListOnce) {
    auto store = platform::registry::Store::Open((folder_ + "registry.db").toStdString());
    ASSERT_TRUE(store);
    Installation installation(*store, RegistryRootFor(folder_ + "wardbank"), folder_);
    TPaths paths = InitPaths(folder_);
    wbtest::FakeChoosers choosers;
    wbtest::FakeProcesses processes;
    int opened = 0;
    WindowOpeners openers;
    openers.batchList = [&]() -> QWidget* {
        ++opened;
        return new TfmApt1(Context(), FixedAmountLimit(5000000), &layouts_);
    };
    TfmMain main({messages_, choosers, processes, installation, paths, {}, {}, {}, folder_},
                 openers);
    main.show();
    main.SB11Click();
    main.SB11Click();  // already the active working window: nothing new
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(main.WorkWindowCount(), 1);
    ASSERT_TRUE(main.MdiArea()->activeSubWindow());
    EXPECT_TRUE(qobject_cast<TfmApt1*>(main.MdiArea()->activeSubWindow()->widget()));
    EXPECT_TRUE(main.CloseWorkWindow());
    EXPECT_EQ(main.WorkWindowCount(), 0);

    // Every way of closing it ends alike: no frame left, the main menu back, the background
    // showing. (닫 기 once closed only the window inside its frame.)
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"닫 기",
         [&] {
             main.MdiArea()
                 ->activeSubWindow()
                 ->widget()
                 ->findChild<QAction*>("BtnClose")
                 ->trigger();
         }},
        {"the frame's close button", [&] { main.MdiArea()->activeSubWindow()->close(); }},
        {"Ctrl+F4", [&] { main.CloseWorkWindow(); }},
    };
    for (const auto& [way, close] : ways) {
        main.SB11Click();
        ASSERT_EQ(main.WorkWindowCount(), 1) << way;
        close();
        QCoreApplication::processEvents();
        EXPECT_EQ(main.WorkWindowCount(), 0) << way;
        EXPECT_EQ(main.CurrentMenu()->objectName(), QStringLiteral("MainMenu")) << way;
        EXPECT_TRUE(main.Background()->isVisible()) << way;
    }
}

}  // namespace
}  // namespace wardbank
