// The import-layout window and the group windows offscreen: the layout grid against the
// preview of a chosen file, typing into its cells, taking a field from the preview, the way
// out to a conversion; the group header's password check, hold and release, the bank codes
// the group rows see, and the rows window's 자료변환.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>

#include "client/transfer/detail_window.h"
#include "client/transfer/group_detail_window.h"
#include "client/transfer/group_window.h"
#include "client/transfer/layout_window.h"
#include "platform/text/cp949.h"
#include "tests/client/main/test_support.h"
#include "tests/client/transfer/window_fixture.h"

namespace wardbank {
namespace {

// Grid column 0 holds the field's name. kColStart holds its 1-based start byte, kColSize its width
// in bytes, and kColPiece the text cut from the first preview record.
constexpr int kColStart = 1, kColSize = 2, kColPiece = 3;

QByteArray Field(const QString& text, int width) {
    // Converts to CP949, then pads with spaces to width bytes or cuts there. Width therefore
    // counts bytes: 김철수 is 6 bytes and gets two spaces to fill 8.
    return QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()))
        .leftJustified(width, ' ', true);
}

// 50 bytes: 동 1-4, 호 5-8, 입주자 9-16, 은행 17-18, 계좌 19-32, 금액 33-42, 예금주 43-50.
QByteArray Household(const QString& dong, const QString& bank, const QString& account,
                     const QString& amount) {
    // Every household shares Ho 1203 and the two names; only dong, bank, account and amount vary.
    return Field(dong, 4) + Field("1203", 4) + Field(QStringLiteral("김철수"), 8) + Field(bank, 2) +
           Field(account, 14) + Field(amount, 10) + Field(QStringLiteral("김예금"), 8);
}

// Adds file, layout and group helpers on top of the window fixture, plus the fake file choosers
// the windows are given.
class ImportGroupWindowsTest : public wbtest::WindowFixture {
protected:
    // The file is written under folder_ and closed when f leaves scope, before the caller uses the
    // path.
    QString WriteFile(const QByteArray& bytes, const QString& name = QStringLiteral("in.txt")) {
        QFile f(folder_ + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    void AddLayout(const QString& name, int len) {
        // The start/size pairs match the Household record: dong 1/4, ho 5/4, name 9/8, bank 17/2,
        // account 19/14, amount 33/10 and NapbuNo 43/8. The date is 0/0, an absent field.
        Exec(QStringLiteral("INSERT INTO APTCONV (Name, Len, DongS, DongN, HoS, HoN, NameS, NameN, "
                            "BankCodeS, BankCodeN, BankNoS, BankNoN, IcheMoneyS, IcheMoneyN, "
                            "IcheDateS, IcheDateN, NapbuNoS, NapbuNoN) VALUES ('%1', %2, 1, 4, 5, "
                            "4, 9, 8, 17, 2, 19, 14, 33, 10, 0, 0, 43, 8)")
                 .arg(name)
                 .arg(len));
    }
    // A group of the institution with rows of (bank code, amount).
    int AddGroup(int state, const std::vector<std::pair<QString, qint64>>& rows = {}) {
        // As in the group tests, but with date 2026-12-20 and account 123456-78-90123. TotMoney is
        // stored as 0 whatever the amounts.
        const int id = dm_.NextGroupAptId();
        Exec(QStringLiteral("INSERT INTO GroupAp1 (GroupName, AptID, GiganID, FileGubun, BankCode, "
                            "MoBankNo, IcheDate, IcheEDate, Pass, State, TotNo, TotMoney) VALUES "
                            "('관리비', %1, 'APT0001', '11', '11', '351-22-0012345', '2026-12-20', "
                            "'2026-12-20', 'pw12', %2, %3, 0)")
                 .arg(id)
                 .arg(state)
                 .arg(rows.size()));
        int n = 0;
        for (const auto& [bank, money] : rows) {
            ++n;
            Exec(QStringLiteral("INSERT INTO GroupAp2 (AptID, BankCode, BankNo, IcheDate, "
                                "IcheMoney, IcheYebu, State, DataNo, Bigo, Dong, Ho) VALUES (%1, "
                                "'%2', '123456-78-90123', '2026-12-20', %3, 'Z', %4, %5, '홍길동', "
                                "'101', '%6')")
                     .arg(id)
                     .arg(bank)
                     .arg(money)
                     .arg(state)
                     .arg(n)
                     .arg(100 + n));
        }
        return id;
    }
    QStringList States(int group) {
        // Row states come first and the header state last.
        return Column(QStringLiteral("SELECT State FROM GroupAp2 WHERE AptID = %1 UNION ALL SELECT "
                                     "State FROM GroupAp1 WHERE AptID = %1")
                          .arg(group));
    }
    // openAnswer is the path the fake open dialog gives back.
    wbtest::FakeChoosers choosers_;
};

TEST_F(ImportGroupWindowsTest, LayoutWindowShowsTheFirstRecordsPiecesAndItsPreview) {
    // 관리비 gets Len 0 and 가스 gets Len 52.
    AddLayout(QStringLiteral("관리비"), 0);
    AddLayout(QStringLiteral("가스"), 52);
    QByteArray file;
    // Seven records, each ended by CRLF, with dongs 101 to 107.
    for (int i = 0; i < 7; ++i)
        file += Household(QString::number(101 + i), "11", "123-45-678901", "1000") + "\r\n";
    choosers_.openAnswer = WriteFile(file);

    TfmCatcApt window(Context(), choosers_);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("아파트뱅킹 자료변환"));
    // The layouts in name order, the first one shown; browse state.
    ASSERT_EQ(window.List()->count(), 2);
    // 가스 sorts before 관리비, so it is item 0, and its Len 52 fills edLen.
    EXPECT_EQ(window.List()->item(0)->text(), QStringLiteral("가스"));
    EXPECT_EQ(window.findChild<QLineEdit*>("edLen")->text(), "52");
    EXPECT_FALSE(window.findChild<QLineEdit*>("edName")->isEnabled());
    EXPECT_FALSE(Command(&window, "BtnSave")->isEnabled());
    EXPECT_TRUE(Command(&window, "BtnFile")->isEnabled());
    EXPECT_EQ(window.Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Row 3 is the bank code, the layout's fourth start/size pair.
    EXPECT_EQ(window.Grid()->item(3, 0)->text(), QStringLiteral("은행코드"));
    EXPECT_EQ(window.Grid()->model()->headerData(3, Qt::Horizontal).toString(),
              QStringLiteral("내      용"));
    // The two ruler lines above the preview.
    QStringList labels;
    // Collects every label's text to find the two rulers, tens and units for 80 columns.
    for (QLabel* label : window.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral(
        "         1         2         3         4         5         6         7         8")));
    EXPECT_TRUE(labels.contains(QStringLiteral(
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890")));
    // The context menu offers 닫 기 where the toolbar says 종 료.
    QStringList entries;
    for (QAction* a : window.PopupMenu()->actions())
        entries << a->text();
    EXPECT_EQ(entries.last(), QStringLiteral("닫 기"));
    EXPECT_EQ(Command(&window, "BtnClose")->text(), QStringLiteral("종 료"));

    // Selecting 관리비 before choosing the file makes its layout cut the preview.
    window.List()->setCurrentRow(1);  // 관리비: lines
    window.BtnFileClick();
    // Five records of 80 columns; the pieces of the first one beside the layout.
    const QStringList preview = window.PreviewBox()->toPlainText().split(u'\n');
    // Only five of the seven records are shown. Each is padded to 80 bytes although a record is
    // 50, and the fifth starts with dong 105.
    ASSERT_EQ(preview.size(), 5);
    EXPECT_EQ(platform::text::ByteWidth(preview[0].toStdString()), 80u);
    EXPECT_TRUE(preview[4].startsWith(QStringLiteral("105 1203")));
    // Pieces come from the first record: the name is 8 bytes with two padding spaces, the account
    // 14 bytes with one.
    EXPECT_EQ(window.Grid()->item(2, kColPiece)->text(), QStringLiteral("김철수  "));
    EXPECT_EQ(window.Grid()->item(4, kColPiece)->text(), QStringLiteral("123-45-678901 "));
    EXPECT_EQ(window.Grid()->item(6, kColPiece)->text(), QString());  // the absent field
    // The current row's piece is highlighted in the first record.
    window.Grid()->setCurrentCell(3, kColStart);
    const auto marks = window.PreviewBox()->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.selectedText(), "11");
    EXPECT_EQ(marks[0].cursor.block().blockNumber(), 0);
    // The piece column cannot be selected.
    window.Grid()->setCurrentCell(3, kColPiece);
    EXPECT_EQ(window.Grid()->currentColumn(), kColStart);
}

TEST_F(ImportGroupWindowsTest, LayoutWindowTypingAndTakingFieldsFromThePreview) {
    AddLayout(QStringLiteral("관리비"), 0);
    choosers_.openAnswer = WriteFile(Household("101", "11", "123-45-678901", "1000") + "\r\n");
    TfmCatcApt window(Context(), choosers_);
    Activate(&window);
    window.BtnFileClick();

    // Ctrl+E edits the shown layout. Focus goes to the name, and the list and convert stay locked
    // until editing ends.
    QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(window.Logic().Editing());
    EXPECT_TRUE(window.findChild<QLineEdit*>("edName")->hasFocus());
    EXPECT_FALSE(window.List()->isEnabled());
    EXPECT_FALSE(Command(&window, "BtnConvert")->isEnabled());

    // A letter typed into a start cell: "설정값 오류 !!" beside it, Enter moves on to its size.
    QTableWidget* grid = window.Grid();
    grid->setFocus();
    grid->setCurrentCell(0, kColStart);
    // Typing a letter opens the cell editor, which takes focus; Return then commits x into the
    // start cell.
    QTest::keyClick(grid, Qt::Key_X);  // opens the cell's editor with the letter
    ASSERT_NE(QApplication::focusWidget(), grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(grid->item(0, kColStart)->text(), "x");
    // The piece shows the error text because x is not a number, and the cursor moves from start to
    // size in the same row.
    EXPECT_EQ(grid->item(0, kColPiece)->text(), QStringLiteral("설정값 오류 !!"));
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), kColSize);
    // Enter in a size cell goes to the next row's start.
    grid->setCurrentCell(7, kColSize);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentRow(), 0);
    EXPECT_EQ(grid->currentColumn(), kColStart);

    // Ctrl and a mouse release over a highlight in the preview: the row takes its position in
    // bytes (the name before it takes two bytes per syllable).
    QPlainTextEdit* preview = window.PreviewBox();
    grid->setCurrentCell(3, kColStart);
    QTextCursor cursor(preview->document());
    // Preview positions count characters while the layout counts bytes. 101 and a space, 1203, and
    // 김철수 with two spaces make 13 characters but 16 bytes, so a highlight over characters 13 and
    // 14 becomes start 17, size 2.
    cursor.setPosition(13);  // "101 1203김철수  " is 13 characters, 16 bytes
    cursor.setPosition(15, QTextCursor::KeepAnchor);
    preview->setTextCursor(cursor);
    QTest::mouseRelease(preview->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(grid->item(3, kColStart)->text(), "17");
    EXPECT_EQ(grid->item(3, kColSize)->text(), "2");
    // A highlight past the end of the first record changes nothing.
    cursor.setPosition(60);
    cursor.setPosition(62, QTextCursor::KeepAnchor);
    preview->setTextCursor(cursor);
    window.PreviewCtrlRelease();
    EXPECT_EQ(grid->item(3, kColStart)->text(), "17");

    // Ctrl+S saves and returns focus to the list. DongS is stored as 0 because the typed x is not
    // a number, DongN stays 4, and BankCodeS is the 17 taken from the preview.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window.Logic().Editing());
    EXPECT_TRUE(window.List()->hasFocus());
    EXPECT_EQ(Scalar("SELECT DongS || '/' || DongN || '/' || BankCodeS FROM APTCONV").toString(),
              "0/4/17");

    // A second layout of the same name is refused and stays in editing.
    window.BtnInputClick();
    EXPECT_EQ(grid->item(5, kColStart)->text(), "0");
    window.findChild<QLineEdit*>("edName")->setText(QStringLiteral("관리비"));
    // The name 관리비 is already stored, so the save is refused and editing goes on.
    window.BtnSaveClick();
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("자료명칭이 중복됩니다."));
    EXPECT_TRUE(window.Logic().Editing());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.Logic().Editing());
    EXPECT_TRUE(window.isVisible());  // Esc cancels, it does not close
    // Escape ended editing without closing, and only the first layout is stored.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM APTCONV").toInt(), 1);
}

TEST_F(ImportGroupWindowsTest, LayoutWindowClosesToConvertOnlyWithAFile) {
    // With no layouts, only BtnInput is enabled; this window is never activated.
    TfmCatcApt empty(Context(), choosers_);
    for (const char* name : {"BtnEdit", "BtnDelete", "BtnConvert", "BtnFile"})
        EXPECT_FALSE(Command(&empty, name)->isEnabled()) << name;
    EXPECT_TRUE(Command(&empty, "BtnInput")->isEnabled());

    AddLayout(QStringLiteral("관리비"), 0);
    TfmCatcApt window(Context(), choosers_);
    Activate(&window);
    // Without a file the dialog comes first; its Cancel keeps the window open.
    window.BtnConvertClick();
    EXPECT_TRUE(window.isVisible());
    // No request was made.
    EXPECT_FALSE(window.Request());
    // Delete asks, and No (the default) keeps the layout.
    window.BtnDeleteClick();
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("선택된 설정 내역을 삭제하시겠습니까?"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM APTCONV").toInt(), 1);

    // Now the fake chooser returns a file, so convert accepts the dialog. The request carries the
    // selected layout and that path.
    choosers_.openAnswer = WriteFile(Household("101", "11", "123-45-678901", "1000"));
    window.BtnConvertClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    const auto request = window.Request();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->layout.Name, QStringLiteral("관리비"));
    EXPECT_EQ(request->file, choosers_.openAnswer);
}

TEST_F(ImportGroupWindowsTest, GroupHeaderWithAWrongPasswordStoresNothing) {
    // The header window takes a fixed limit of 5000000.
    TfmGroupApt1 window(Context(), FixedAmountLimit(5000000));
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("아파트뱅킹그룹관리-관리사무소정보"));
    // With no group stored, the rows window cannot be opened.
    EXPECT_FALSE(Command(&window, "BtnDetail")->isEnabled());
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(window.Logic().Editing());
    auto* name = window.findChild<QLineEdit*>("edGroupName");
    auto* pass = window.findChild<QLineEdit*>("edPass");
    EXPECT_TRUE(name->hasFocus());
    EXPECT_EQ(name->text(), QStringLiteral("이름없음"));
    EXPECT_EQ(window.findChild<QLineEdit*>("edGiganID")->text(), "APT0001");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(window.Grid()->isEnabled());
    EXPECT_TRUE(Command(&window, "BtnDetail")->isEnabled());  // saves first, then opens
    EXPECT_FALSE(Command(&window, "BtnClose")->isEnabled());

    name->setText(QStringLiteral("관리비"));
    pass->setText("pw99");
    // Return in the password field saves. The wrong password leaves one message, keeps editing,
    // and puts focus back on the password with its text selected.
    QTest::keyClick(pass, Qt::Key_Return);
    EXPECT_EQ(messages_.Texts(), std::vector<QString>{QStringLiteral("기관비밀번호가 틀립니다.")});
    EXPECT_TRUE(window.Logic().Editing());
    EXPECT_TRUE(pass->hasFocus());
    EXPECT_EQ(pass->selectedText(), "pw99");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GroupAp1").toInt(), 0);

    pass->setText("pw12");
    // The right password saves, the grid comes back, and its first cell shows the new group.
    QTest::keyClick(pass, Qt::Key_Return);
    EXPECT_FALSE(window.Logic().Editing());
    EXPECT_TRUE(window.Grid()->isEnabled());
    EXPECT_EQ(window.Grid()->model()->index(0, 0).data().toString(), QStringLiteral("관리비"));
    EXPECT_EQ(Scalar("SELECT GroupName || Pass FROM GroupAp1").toString(),
              QStringLiteral("관리비pw12"));
}

TEST_F(ImportGroupWindowsTest, AGroupWithoutInstitutionOpensOnTheInstitution) {
    const int group = AddGroup(1, {{"11", 1000}});
    // The group is stored first, then its GiganID is emptied.
    Exec(QStringLiteral("UPDATE GroupAp1 SET GiganID = '' WHERE AptID = %1").arg(group));
    TfmGroupApt1 window(Context(), FixedAmountLimit(5000000));
    Activate(&window);
    // Detail does not open the rows; the window goes into editing with focus on the institution
    // combo.
    window.BtnDetailClick();
    EXPECT_TRUE(window.Logic().Editing());
    auto* institution = window.findChild<QComboBox*>("cbInstitution");
    ASSERT_TRUE(institution);
    EXPECT_TRUE(institution->hasFocus());
}

TEST_F(ImportGroupWindowsTest, GroupDoubleClickHoldsAndReleasesAfterTheQuestion) {
    const int group = AddGroup(1, {{"11", 1000}, {"13", 2000}});
    TfmGroupApt1 window(Context(), FixedAmountLimit(5000000));
    Activate(&window);
    // Each double click asks before changing row and header states together. No keeps all three at
    // 1, Yes holds them to 0, and a second Yes releases them to 1, with the third question worded
    // the other way round.
    messages_.answers = {Answer::No};
    window.GridDblClick(0);
    EXPECT_EQ(States(group), QStringList({"1", "1", "1"}));
    messages_.answers = {Answer::Yes};
    window.GridDblClick(0);
    EXPECT_EQ(States(group), QStringList({"0", "0", "0"}));
    messages_.answers = {Answer::Yes};
    window.GridDblClick(0);
    EXPECT_EQ(States(group), QStringList({"1", "1", "1"}));
    EXPECT_EQ(
        messages_.Texts(),
        std::vector<QString>({QStringLiteral("\"송신대기\"를 \"송신불가\"로 변환하시겠습니까?"),
                              QStringLiteral("\"송신대기\"를 \"송신불가\"로 변환하시겠습니까?"),
                              QStringLiteral("\"송신불가\"를 \"송신대기\"로 변환하시겠습니까?")}));
}

TEST_F(ImportGroupWindowsTest, GroupRowsSeeOnlyBankCodes10To15WhileTheirWindowIsOpen) {
    // Rows use banks 13 and 16, and 16 is outside the window's list.
    const int group = AddGroup(-1, {{"13", 1000}, {"16", 2000}});
    {
        // The block ends the window's life before the totals and the shared bank lookup are
        // checked.
        TfmGroupApt2 window(Context(), group, 5000000);
        Activate(&window);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("아파트뱅킹그룹관리-관리비 이체자료"));
        // The list holds exactly 10 to 15 in order, each item carrying its code as data.
        EXPECT_EQ(window.BankList()->count(), 6);
        EXPECT_EQ(window.BankList()->itemData(0).toString(), "10");
        EXPECT_EQ(window.BankList()->itemData(5).toString(), "15");
        QAbstractItemModel* model = window.Grid()->model();
        // Column 4 shows the bank name, found only for codes in that list.
        EXPECT_EQ(model->index(0, 4).data().toString(), QStringLiteral("단위농협"));
        EXPECT_EQ(model->index(1, 4).data().toString(), QString());  // 16 is not among them

        QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
        ASSERT_TRUE(window.Logic().Editing());
        EXPECT_TRUE(window.Editor(TRowEditor::Dong)->hasFocus());
        window.Editor(TRowEditor::BankCode)->setText("16");
        window.Editor(TRowEditor::BankNo)->setText("123456-78-90123");
        window.Editor(TRowEditor::Amount)->setText("1000");
        QTest::keyClick(window.Editor(TRowEditor::Amount), Qt::Key_Return);
        // Return in the amount field saves; code 16 is refused and focus moves to the code.
        EXPECT_EQ(messages_.Texts().back(), QStringLiteral("은행코드가 적절하지 않습니다."));
        EXPECT_TRUE(window.Editor(TRowEditor::BankCode)->hasFocus());
        EXPECT_TRUE(window.Logic().Editing());
        // Typing a code chooses its bank in the list.
        QLineEdit* code = window.Editor(TRowEditor::BankCode);
        code->clear();
        // Typing 14 selects that bank in the combo, and Return then saves.
        QTest::keyClicks(code, "14");
        EXPECT_EQ(window.BankList()->currentData().toString(), "14");
        QTest::keyClick(code, Qt::Key_Return);
        EXPECT_FALSE(window.Logic().Editing());
        window.BtnCloseClick();
    }
    // Close recounts the group: three rows, including the one with bank 16, and 1000 + 2000 + 1000
    // = 4000.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT TotNo || '/' || TotMoney FROM GroupAp1 WHERE AptID = %1")
                   .arg(group))
            .toString(),
        "3/4000");
    // The restriction was the rows window's own: the shared bank lookup still knows 16.
    EXPECT_EQ(dm_.BankName("16"), QStringLiteral("축협중앙회"));
}

TEST_F(ImportGroupWindowsTest, GroupRowsImportThroughTheLayoutWindow) {
    const int group = AddGroup(-1);
    AddLayout(QStringLiteral("관리비"), 0);
    TfmGroupApt2 window(Context(), group, 5000000);
    // programFolder puts the error file under folder_.
    window.programFolder = folder_;
    Activate(&window);
    EXPECT_TRUE(Command(&window, "BtnImport")->isEnabled());

    // 자료변환 opens the layout window; closed without converting, nothing happens.
    QString seen;
    // A zero-delay single shot runs once the modal layout window's loop has started. It records
    // the title and closes the window without converting.
    QTimer::singleShot(0, &window, [&] {
        if (auto* layouts = qobject_cast<TfmCatcApt*>(QApplication::activeModalWidget())) {
            seen = layouts->windowTitle();
            layouts->BtnCloseClick();
        }
    });
    // Ctrl+O is the 자료변환 command.
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(seen, QStringLiteral("아파트뱅킹 자료변환"));
    EXPECT_TRUE(messages_.boxes.empty());

    // Closed to convert: the rows come in with the group's date; bank 16 is refused.
    choosers_.openAnswer = WriteFile(Household("101", "15", "1234567890123", "1000") + "\r\n" +
                                     Household("102", "16", "1234567890123", "2000") + "\r\n" +
                                     Household("103", "12", "1234567890123", "3000") + "\r\n");
    // chooseImport runs the real layout window with the fake choosers and this window as parent.
    window.chooseImport = [this, &window] {
        return TfmCatcApt::Run(Context(), choosers_, &window);
    };
    // This time the modal window's convert is clicked, using the only layout and the file set
    // above.
    QTimer::singleShot(0, &window, [] {
        if (auto* layouts = qobject_cast<TfmCatcApt*>(QApplication::activeModalWidget()))
            layouts->BtnConvertClick();
    });
    window.BtnImportClick();
    // Of three records, the one with bank 16 is refused: two are converted and Temp/Error.txt is
    // written.
    EXPECT_EQ(messages_.Texts().back(), QStringLiteral("2 건의 자료가 변환되었습니다."));
    EXPECT_TRUE(QFile::exists(folder_ + "Temp/Error.txt"));
    ASSERT_EQ(window.Grid()->model()->rowCount(), 2);
    // The second row shown is dong 103, so the 102 record was the one left out.
    EXPECT_EQ(window.Grid()->model()->index(1, 0).data().toString(), "103");
    EXPECT_TRUE(window.Grid()->isEnabled());
    EXPECT_TRUE(window.findChild<QToolBar*>("ToolBar1")->isEnabled());
    // The layout has no date field, so both rows take the group's date, 2026-12-20.
    EXPECT_EQ(Column(QStringLiteral("SELECT IcheDate FROM GroupAp2 WHERE AptID = %1").arg(group)),
              QStringList(2, "2026-12-20"));
}

TEST_F(ImportGroupWindowsTest, BatchDetailImportOpensTheLayoutWindow) {
    // A batch in state 1 dated 2026-12-13, from the fixture's helper.
    const int batch = AddBatch(1, "2026-12-13");
    TfmApt2 window(Context(), batch, 5000000, TDetailSort::None);
    Activate(&window);
    QString seen;
    // Same check as for the group rows: Ctrl+O opens the layout window, and closing it changes
    // nothing.
    QTimer::singleShot(0, &window, [&] {
        if (auto* layouts = qobject_cast<TfmCatcApt*>(QApplication::activeModalWidget())) {
            seen = layouts->windowTitle();
            layouts->BtnCloseClick();
        }
    });
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(seen, QStringLiteral("아파트뱅킹 자료변환"));
    EXPECT_TRUE(messages_.boxes.empty());
    EXPECT_TRUE(window.Grid()->isEnabled());
}

// The wait window lets window messages run while a file is read: the detail windows' keys,
// menus and close box wait until the import is over.
TEST_F(ImportGroupWindowsTest, DetailWindowsHoldTheirCommandsWhileAFileIsImported) {
    AddLayout(QStringLiteral("관리비"), 0);
    const auto layout = FindLayout(dm_.Database(), QStringLiteral("관리비"));
    ASSERT_TRUE(layout);
    // The request is built directly, so chooseImport can return it without the layout window.
    const TImportRequest request{
        *layout, WriteFile(Household("101", "11", "123-45-678901", "1000") + "\r\n")};
    // A generic lambda runs the same check on both detail window types.
    auto importAndPoke = [&]<typename Window>(Window& window) {
        window.programFolder = folder_;
        Activate(&window);
        int chosen = 0;
        // The first call returns the request and later ones nothing. chosen stays 1 only if the
        // Ctrl+O pressed during the import started no second import.
        window.chooseImport = [&]() -> std::optional<TImportRequest> {
            return ++chosen == 1 ? std::optional(request) : std::nullopt;
        };
        bool poked = false;
        // cancelWhen is called while the wait window runs. It presses the edit, import and delete
        // keys and Ctrl+F4, and tries to close the window. It returns false, and the import still
        // completes.
        messages_.cancelWhen = [&](const WaitState&) {
            for (auto key : {Qt::Key_E, Qt::Key_O, Qt::Key_D, Qt::Key_F4})
                QTest::keyClick(&window, key, Qt::ControlModifier);
            window.close();
            poked = true;
            return false;
        };
        QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
        // Reset so no later wait calls this lambda and its references.
        messages_.cancelWhen = nullptr;
        EXPECT_TRUE(poked);
        EXPECT_EQ(chosen, 1);
        // The window stayed open and out of editing, with only the done message for one row.
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.Logic().Editing());
        EXPECT_EQ(messages_.Texts(), std::vector<QString>{ImportDoneMessage(1)});
        // Afterwards the commands are as before.
        EXPECT_TRUE(Command(&window, "BtnEdit")->isEnabled());
        EXPECT_TRUE(window.Grid()->isEnabled());
        // Cleared so the second window's message check starts empty.
        messages_.boxes.clear();
    };
    {
        const int batch = AddBatch(1, "2026-12-13");
        TfmApt2 window(Context(), batch, 5000000, TDetailSort::None);
        importAndPoke(window);
        // Exactly one row reached the batch, as below it does the group.
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT COUNT(*) FROM Apt2 WHERE AptID = %1").arg(batch)).toInt(),
            1);
    }
    {
        const int group = AddGroup(-1);
        TfmGroupApt2 window(Context(), group, 5000000);
        importAndPoke(window);
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT COUNT(*) FROM GroupAp2 WHERE AptID = %1").arg(group))
                .toInt(),
            1);
    }
}

}  // namespace
}  // namespace wardbank
