// The memo editor: loading CP949 files, the caption, button enable rules, saving, the
// unsaved-changes question and printing.

#include "client/main/file_view.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPrinter>
#include <QToolButton>

#include "client/main/scripted_messages.h"
#include "test_support.h"

namespace {

using namespace wardbank;

// The line ends are CRLF. Loading must turn them into plain newlines, and saving must produce
// these exact bytes again.
const QByteArray kCp949Text = "\xb0\xf8\xc1\xf6\xbb\xe7\xc7\xd7\r\nsecond line\r\n";  // 공지사항

// Each test gets a fresh folder named after the test and a new editor wired to scripted message
// boxes and to fake file and print choosers. Answers can therefore be queued beforehand and calls
// inspected afterwards.
class FileViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes sure the shared application object exists before any widget is created.
        wbtest::App();
        folder =
            wbtest::FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        view = std::make_unique<TfmFileView>(messages, choosers, folder);
    }
    // Looks up buttons by object name; the result is null if no button has that name.
    QToolButton* Button(const char* name) { return view->findChild<QToolButton*>(name); }

    QString folder;
    ScriptedMessages messages;
    wbtest::FakeChoosers choosers;
    std::unique_ptr<TfmFileView> view;
};

// The preset path is read only when the view is shown. Before show, the caption lacks the path;
// after it, the text, the caption and a cursor at the start are all set. Save stays disabled while
// the text is unmodified, and Print is enabled once a path exists.
TEST_F(FileViewTest, PresetPathLoadsOnShowing) {
    ASSERT_TRUE(wbtest::WriteAll(folder + "memo.txt", kCp949Text));
    view->SetFilePath(folder + "memo.txt");
    EXPECT_EQ(view->windowTitle(), QStringLiteral("메모 파일 편집"));
    view->show();
    EXPECT_EQ(view->Memo()->toPlainText(), QStringLiteral("공지사항\nsecond line\n"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("메모 파일 편집 - ") + folder + "memo.txt");
    EXPECT_EQ(view->Memo()->textCursor().position(), 0);
    EXPECT_FALSE(Button("btnSave")->isEnabled());
    EXPECT_TRUE(Button("BtnPrint")->isEnabled());
    EXPECT_TRUE(Button("BtnOpenDlg")->isEnabled());
    EXPECT_EQ(view->Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_GE(view->minimumWidth(), 374);
    EXPECT_GE(view->minimumHeight(), 200);
}

// A path that cannot be read leaves the text empty and the caption plain, but the path is kept in
// FilePath. Read-only mode disables the open button, and word wrap turns line wrapping on.
TEST_F(FileViewTest, MissingPresetPathLeavesEmptyTextAndPlainCaption) {
    view->SetFilePath(folder + "nowhere/Notice.inf");
    view->SetReadOnly(true);
    view->SetWordWrap(true);
    view->show();
    EXPECT_TRUE(view->Memo()->toPlainText().isEmpty());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("메모 파일 편집"));
    EXPECT_EQ(view->FilePath(), folder + "nowhere/Notice.inf");  // the path stays set
    EXPECT_FALSE(Button("BtnOpenDlg")->isEnabled());
    EXPECT_TRUE(view->Memo()->isReadOnly());
    EXPECT_NE(view->Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// Three opens are made. With modified text and answer No, the typed text stays. With Yes, the
// chooser starts in the view's folder and the file loads unmodified. The third click names a
// missing file and adds no box at all: the text, the path and the caption are simply cleared and
// Print is disabled.
TEST_F(FileViewTest, OpenAsksFirstWhenModifiedAndLoadErrorsClearThePath) {
    view->show();
    EXPECT_FALSE(Button("BtnPrint")->isEnabled());  // no path yet
    view->Memo()->setPlainText(QStringLiteral("typed"));
    view->Memo()->document()->setModified(true);
    EXPECT_TRUE(Button("btnSave")->isEnabled());

    ASSERT_TRUE(wbtest::WriteAll(folder + "a.txt", kCp949Text));
    choosers.openAnswer = folder + "a.txt";
    messages.answers = {Answer::No};
    Button("BtnOpenDlg")->click();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, UnsavedChangesText());
    // No is the default button, so pressing Enter keeps the typed text.
    EXPECT_EQ(messages.boxes[0].buttons.defaultButton, Answer::No);
    EXPECT_EQ(view->Memo()->toPlainText(), QStringLiteral("typed"));  // kept

    messages.answers = {Answer::Yes};
    Button("BtnOpenDlg")->click();
    EXPECT_EQ(choosers.lastOpenFolder, folder);
    EXPECT_TRUE(view->Memo()->toPlainText().startsWith(QStringLiteral("공지사항")));
    EXPECT_FALSE(view->Memo()->document()->isModified());
    EXPECT_EQ(view->FilePath(), folder + "a.txt");

    choosers.openAnswer = folder + "gone.txt";
    Button("BtnOpenDlg")->click();  // not modified: no question
    EXPECT_EQ(messages.boxes.size(), 2u);
    EXPECT_TRUE(view->Memo()->toPlainText().isEmpty());
    EXPECT_TRUE(view->FilePath().isEmpty());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("메모 파일 편집"));
    EXPECT_FALSE(Button("BtnPrint")->isEnabled());
}

// Saving through the chooser turns newlines into CRLF and the text into CP949, giving exactly
// kCp949Text. It also clears the modified flag, disables Save and adopts the chosen path. A path
// in a missing folder shows one error box and leaves the text modified, so it can be saved again.
TEST_F(FileViewTest, SaveWritesCp949WithCrLfAndErrorsKeepTheTextModified) {
    view->show();
    view->Memo()->setPlainText(QStringLiteral("공지사항\nsecond line\n"));
    view->Memo()->document()->setModified(true);
    choosers.saveAnswer = folder + "out.txt";
    Button("btnSave")->click();
    EXPECT_EQ(wbtest::ReadAll(folder + "out.txt"), kCp949Text);
    EXPECT_FALSE(view->Memo()->document()->isModified());
    EXPECT_FALSE(Button("btnSave")->isEnabled());
    EXPECT_EQ(view->FilePath(), folder + "out.txt");

    view->Memo()->insertPlainText(QStringLiteral("x"));
    choosers.saveAnswer = folder + "missing-folder/out.txt";
    Button("btnSave")->click();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::Error);
    EXPECT_TRUE(view->Memo()->document()->isModified());
    EXPECT_TRUE(Button("btnSave")->isEnabled());
}

// Both the exit button and reject ask the unsaved-changes question. No keeps the dialog open and
// Yes closes it, giving two boxes with the same text.
TEST_F(FileViewTest, ClosingModifiedTextAsksAndNoKeepsItOpen) {
    view->show();
    view->Memo()->insertPlainText(QStringLiteral("unsaved"));
    messages.answers = {Answer::No};
    Button("BtnExit")->click();
    EXPECT_TRUE(view->isVisible());
    messages.answers = {Answer::Yes};
    view->reject();  // Esc takes the same path
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(messages.boxes.size(), 2u);
    for (const auto& b : messages.boxes)
        EXPECT_EQ(b.text, UnsavedChangesText());
}

// A cancelled print dialog prints nothing. An accepted one prints through the printer that the
// hook prepared, sent here to a PDF file, and the job is named after the file path.
TEST_F(FileViewTest, PrintsTheTextWithThePathAsJobTitle) {
    ASSERT_TRUE(wbtest::WriteAll(folder + "p.txt", kCp949Text));
    view->SetFilePath(folder + "p.txt");
    view->show();
    const QString pdf = folder + "printed.pdf";
    choosers.printAnswer = false;
    Button("BtnPrint")->click();
    EXPECT_EQ(choosers.printDialogs, 1);
    EXPECT_FALSE(QFile::exists(pdf));

    choosers.printAnswer = true;
    QPrinter* used = nullptr;
    choosers.preparePrinter = [&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        used = &printer;
    };
    Button("BtnPrint")->click();
    EXPECT_TRUE(wbtest::ReadAll(pdf).startsWith("%PDF"));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->docName(), folder + "p.txt");
}

}  // namespace
