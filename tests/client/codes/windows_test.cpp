// The institution, code and environment windows offscreen: captions, enable rules, editor
// rules while typing, focus after a refused save, Enter and Esc, the colour button and what
// closing keeps.

#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "client/codes/code_openers.h"
#include "client/codes/code_window.h"
#include "client/codes/colour_chooser.h"
#include "client/codes/config_window.h"
#include "client/codes/institution_window.h"
#include "client/main/main_window.h"
#include "client/settings/edi_config.h"
#include "client/settings/paths.h"
#include "client/transfer/grid_layout.h"
#include "platform/registry/registry.h"
#include "tests/client/main/test_support.h"
#include "tests/client/transfer/window_fixture.h"

namespace wardbank {
namespace {

// Keeps grid layouts in a map by section, so tests can see which windows saved theirs on closing,
// such as Code1 and Code2.
class MemoryLayouts : public GridLayoutStore {
public:
    QByteArray Load(const QString& section) const override { return kept.value(section); }
    void Save(const QString& section, const QByteArray& layout) override { kept[section] = layout; }
    QMap<QString, QByteArray> kept;
};

// Colour chooser that records the colour it is offered and answers with the preset one. An invalid
// answer acts as a cancel, returning false and leaving the colour untouched.
class FixedColour : public ColourChooser {
public:
    QColor answer;
    QColor offered;
    bool ChooseColour(QWidget*, QColor& colour) override {
        offered = colour;
        if (!answer.isValid()) return false;
        colour = answer;
        return true;
    }
};

// Window fixture with the box texts copied out for comparison.
class CodesWindowsTest : public wbtest::WindowFixture {
protected:
    QStringList BoxTexts() const {
        QStringList texts;
        for (const QString& t : messages_.Texts())
            texts << t;
        return texts;
    }
    // Layout store shared by every window a test opens.
    MemoryLayouts layouts_;
};

// Opens the institution window for editing and checks its caption, the single staged row, the
// third column's header, a tooltip, the popup menu, the password echo, and editors that show the
// current row but stay disabled. Ctrl-I starts a new row: the focus moves to an empty name, the
// grid is disabled, Edit is off and Cancel is on.
TEST_F(CodesWindowsTest, InstitutionWindowStatesAndEditorRules) {
    TfmCode1 window(Context(), true, "이용자설정 (이용기관)", &layouts_);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("이용자설정 (이용기관)"));
    EXPECT_EQ(window.Grid()->model()->rowCount(), 1);
    EXPECT_EQ(window.Grid()->model()->headerData(2, Qt::Horizontal), QStringLiteral("모계좌번호"));
    EXPECT_EQ(Command(&window, "BtnInput")->toolTip(),
              QStringLiteral("신규 설정 내용 입력[Ctrl-I]"));
    EXPECT_TRUE(window.PopupMenu()->actions().contains(Command(&window, "BtnDelete")));
    EXPECT_EQ(window.Editor(TInstField::ApPass)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window.Editor(TInstField::ApId)->text(), QStringLiteral("APT0001"));
    EXPECT_FALSE(window.Editor(TInstField::Name)->isEnabled());
    EXPECT_FALSE(Command(&window, "BtnSave")->isEnabled());

    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(window.Logic().Editing());
    EXPECT_TRUE(window.Editor(TInstField::Name)->hasFocus());
    EXPECT_TRUE(window.Editor(TInstField::Name)->text().isEmpty());
    EXPECT_FALSE(window.Grid()->isEnabled());
    EXPECT_FALSE(Command(&window, "BtnEdit")->isEnabled());
    EXPECT_TRUE(Command(&window, "BtnCancel")->isEnabled());

    // Typing goes through the editor rules, so lower case becomes capitals and "nrb00012" is cut
    // to seven characters.
    QTest::keyClicks(window.Editor(TInstField::ApOut), "ap30");
    QTest::keyClicks(window.Editor(TInstField::ApBCode), "nrb00012");
    EXPECT_EQ(window.Editor(TInstField::ApOut)->text(), QStringLiteral("AP30"));
    EXPECT_EQ(window.Editor(TInstField::ApBCode)->text(), QStringLiteral("NRB0001"));
    // setText fills the name without typing, so no key handling is involved.
    window.Editor(TInstField::Name)->setText(QStringLiteral("새마을관리사무소"));
    // Enter saves; the refused field gets the focus and the edit stays open.
    QTest::keyClick(window.Editor(TInstField::ApOut), Qt::Key_Return);
    // AP30 fails the file-identifier check, as in the logic test.
    EXPECT_EQ(BoxTexts(), QStringList{"송신화일정보를 정확히 입력하세요."});
    EXPECT_TRUE(window.Logic().Editing());
    EXPECT_TRUE(window.Editor(TInstField::ApOut)->hasFocus());

    // Esc cancels the edit and leaves the window open.
    QTest::keyClick(window.Editor(TInstField::ApOut), Qt::Key_Escape);
    // After Esc the editors show the current row's values again.
    EXPECT_FALSE(window.Logic().Editing());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.Grid()->hasFocus());
    EXPECT_EQ(window.Editor(TInstField::ApId)->text(), QStringLiteral("APT0001"));
}

// Fills every field by typing and saves with Enter on the last editor. The grid gains a second
// row, selected, and the account is shown in its stored form. Closing saves the Code1 layout.
TEST_F(CodesWindowsTest, InstitutionSavedFromTheEditors) {
    TfmCode1 window(Context(), true, "이용자설정 (이용기관)", &layouts_);
    Activate(&window);
    // Same as Ctrl-I.
    window.BtnInputClick();
    window.Editor(TInstField::Name)->setText(QStringLiteral("새마을"));
    const std::pair<TInstField, const char*> typed[] = {
        {TInstField::ApOut, "ap300"},     {TInstField::ApIn, "ap400"},
        {TInstField::ApId, "APT0002"},    {TInstField::ApPass, "pw"},
        {TInstField::ApBCode, "NRB0001"}, {TInstField::BankNoApt, "12345678901234"}};
    for (const auto& [field, text] : typed)
        QTest::keyClicks(window.Editor(field), QString::fromUtf8(text));
    QTest::keyClick(window.Editor(TInstField::BankNoApt), Qt::Key_Return);
    EXPECT_TRUE(messages_.boxes.empty()) << BoxTexts().join("|").toStdString();
    EXPECT_FALSE(window.Logic().Editing());
    EXPECT_EQ(window.Grid()->model()->rowCount(), 2);
    EXPECT_EQ(window.Grid()->currentIndex().row(), 1);
    // Fourteen digits give the 6-2-6 form 123456-78-901234.
    EXPECT_EQ(window.Editor(TInstField::BankNoApt)->text(), QStringLiteral("123456-78-901234"));
    EXPECT_EQ(Scalar("SELECT APOUT || APIN FROM UserCode WHERE APID = 'APT0002'"),
              QStringLiteral("AP300AP400"));

    window.BtnCloseClick();
    EXPECT_TRUE(layouts_.kept.contains("Code1"));
}

// In viewing mode every command that changes data is disabled, and Ctrl-I starts no edit.
TEST_F(CodesWindowsTest, InstitutionWindowForViewing) {
    TfmCode1 window(Context(), false, "이용자설정 (이용기관) 보기", &layouts_);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("이용자설정 (이용기관) 보기"));
    for (const char* name : {"BtnInput", "BtnEdit", "BtnDelete", "BtnSave", "BtnCancel"})
        EXPECT_FALSE(Command(&window, name)->isEnabled()) << name;
    EXPECT_TRUE(Command(&window, "BtnClose")->isEnabled());
    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(window.Logic().Editing());
}

// The bank code editor takes two characters. A typed 9 is stored and shown as 09, and the focus
// returns to the grid after the save. A save without a code is refused.
TEST_F(CodesWindowsTest, BankCodeTypedAndStoredWithItsLeadingZero) {
    TfmCode2 window(Context(), kCodeBank, true, "은행 코드 설정", &layouts_);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("은행 코드 설정"));
    auto* model = window.Grid()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal), QStringLiteral("코  드"));
    // The code column is centred.
    EXPECT_EQ(model->data(model->index(0, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(window.CodeEditor()->maxLength(), 2);
    EXPECT_FALSE(window.CodeEditor()->isEnabled());

    QTest::keyClick(&window, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(window.CodeEditor()->hasFocus());
    EXPECT_FALSE(window.Grid()->isEnabled());
    QTest::keyClicks(window.CodeEditor(), "9");
    window.NameEditor()->setText(QStringLiteral("테스트은행"));
    QTest::keyClick(window.NameEditor(), Qt::Key_Return);
    EXPECT_TRUE(messages_.boxes.empty());
    EXPECT_EQ(Scalar("SELECT Name FROM BankCode WHERE ID = '09'"), QStringLiteral("테스트은행"));
    // The editor shows the padded code, the same value that was stored.
    EXPECT_EQ(window.CodeEditor()->text(), QStringLiteral("09"));
    EXPECT_TRUE(window.Grid()->hasFocus());

    // A refused code leaves the focus on the code editor.
    window.BtnInputClick();
    window.NameEditor()->setText(QStringLiteral("이름"));
    window.BtnSaveClick();
    EXPECT_EQ(BoxTexts(), QStringList{"코드를 입력하십시오."});
    EXPECT_TRUE(window.CodeEditor()->hasFocus());
}

// The flag and result code windows only list their rows: input, edit and delete are off even when
// editing is allowed, and codes take four characters. Ctrl-F4 hides the window, and closing saves
// the Code2 layout.
TEST_F(CodesWindowsTest, FlagAndResultCodesAreOnlyShownAndCtrlF4Closes) {
    for (int kind : {kCodeFlag, kCodeResult}) {
        TfmCode2 window(Context(), kind, true, "코드 설정", &layouts_);
        Activate(&window);
        EXPECT_GT(window.Grid()->model()->rowCount(), 0);
        for (const char* name : {"BtnInput", "BtnEdit", "BtnDelete"})
            EXPECT_FALSE(Command(&window, name)->isEnabled()) << name << kind;
        EXPECT_EQ(window.CodeEditor()->maxLength(), 4);
        QTest::keyClick(&window, Qt::Key_F4, Qt::ControlModifier);
        EXPECT_FALSE(window.isVisible());
    }
    EXPECT_TRUE(layouts_.kept.contains("Code2"));
}

// Page argument 1 gives the password page alone, as the title and single tab show. A wrong old
// password keeps the window open with the focus back on it; the right one accepts the window and
// stores xyz.
TEST_F(CodesWindowsTest, PasswordPageRefusesAWrongOldPassword) {
    ASSERT_TRUE(FirmIni(folder_ + "Firm.ini").WriteSwPassword("abc"));
    FixedColour colours;
    TfmConfig window(messages_, FirmIni(folder_ + "Firm.ini"), folder_ + "Bmps/", 1, colours);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("S/W 비밀번호 설정"));
    ASSERT_EQ(window.Pages()->count(), 1);
    EXPECT_EQ(window.Pages()->tabText(0), QStringLiteral("S/W 비밀번호"));
    EXPECT_TRUE(window.OldPassword()->hasFocus());
    for (QLineEdit* e : {window.OldPassword(), window.NewPassword(), window.ConfirmPassword()})
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);

    QTest::keyClicks(window.OldPassword(), "abd");
    QTest::keyClicks(window.NewPassword(), "xyz");
    QTest::keyClicks(window.ConfirmPassword(), "xyz");
    window.BtnOkClick();
    EXPECT_EQ(BoxTexts(), QStringList{"\"기존비밀번호\"가 틀리게 입력되었습니다."});
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.OldPassword()->hasFocus());

    window.OldPassword()->setText("abc");
    window.BtnOkClick();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(FirmIni(folder_ + "Firm.ini").ReadSwPassword(), QStringLiteral("xyz"));
}

// Page argument 2 gives the screen page. Bmps is never created, so the picture list is empty. The
// text colour button offers the current yellow and takes red, a cancelled back colour stays black,
// and OK stores red as 0x0000FF.
TEST_F(CodesWindowsTest, ScreenPageChoosesColoursFromTheDialog) {
    FixedColour colours;
    colours.answer = QColor(255, 0, 0);
    TfmConfig window(messages_, FirmIni(folder_ + "Firm.ini"), folder_ + "Bmps/", 2, colours);
    Activate(&window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("화면 설정"));
    ASSERT_EQ(window.Pages()->count(), 1);
    EXPECT_EQ(window.Pages()->tabText(0), QStringLiteral("화 면 설 정"));
    EXPECT_EQ(window.PictureList()->count(), 0);

    QTest::mouseClick(window.findChild<QPushButton*>("BtnTextColor"), Qt::LeftButton);
    EXPECT_EQ(colours.offered, QColor(255, 255, 0));  // the dialog opens on the current colour
    EXPECT_EQ(window.TextSwatch()->palette().color(QPalette::Window), QColor(255, 0, 0));
    colours.answer = QColor();  // cancelled: nothing changes
    window.BtnBackColourClick();
    EXPECT_EQ(window.BackSwatch()->palette().color(QPalette::Window), QColor(0, 0, 0));

    QTest::mouseClick(window.findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(FirmIni(folder_ + "Firm.ini").NoticeTextColor(), 0x0000FF);
}

// A colour is chosen, then Cancel rejects the window, and Firm.ini is never created.
TEST_F(CodesWindowsTest, CancelStoresNothing) {
    FixedColour colours;
    colours.answer = QColor(255, 0, 0);
    TfmConfig window(messages_, FirmIni(folder_ + "Firm.ini"), folder_ + "Bmps/", 0, colours);
    Activate(&window);
    window.BtnTextColourClick();
    QTest::mouseClick(window.findChild<QPushButton*>("BtnCancel"), Qt::LeftButton);
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(folder_ + "Firm.ini"));
}

// Each menu entry opens its window modally with its caption, for editing or for viewing.
TEST_F(CodesWindowsTest, MenuEntriesOpenTheirWindows) {
    // A registry store in the test folder, which the main window's installation reads.
    auto store = platform::registry::Store::Open((folder_ + "registry.db").toStdString());
    ASSERT_TRUE(store);
    Installation installation(*store, RegistryRootFor(folder_ + "wardbank"), folder_);
    TPaths paths = InitPaths(folder_);
    wbtest::FakeChoosers choosers;
    wbtest::FakeProcesses processes;
    // Fills the openers so the menu actions create the code windows with this context, layout
    // store and paths.
    WindowOpeners openers;
    WireCodeWindows(openers, Context(), &layouts_, paths);
    TfmMain main({messages_, choosers, processes, installation, paths, {}, {}, {}, folder_},
                 openers);
    main.show();

    // What the modal dialog showed while it was open.
    struct Seen {
        QString name, title;
        bool input = false;
        bool modal = false;
    };
    // The zero-delay timer runs inside the dialog's own modal loop, inspects the active modal
    // dialog and rejects it, which lets trigger return. If no modal dialog is active, seen stays
    // empty and the checks below fail.
    const auto open = [&main](const char* menu, const char* item) {
        Seen seen;
        // The window runs its own loop; look at it from there and close it.
        QTimer::singleShot(0, [&seen] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen = {dialog->objectName(), dialog->windowTitle(), false, dialog->isModal()};
            if (auto* input = dialog->findChild<QAction*>("BtnInput"))
                seen.input = input->isEnabled();
            dialog->reject();
        });
        main.findChild<QMenuBar*>(menu)->findChild<QAction*>(item)->trigger();
        return seen;
    };
    // Expected object name and title for each menu item, and whether input was enabled. Only the
    // editable bank and institution entries enable input; the config windows have no BtnInput
    // action, so false is expected for them.
    const struct {
        const char *menu, *item, *name, *title;
        bool input;
    } cases[] = {
        {"MainMenu", "mnuEditCode0", "fmCode2", "은행 코드 설정", true},
        {"MainMenu", "mnuEditCode21", "fmCode2", "이체여부 코드 설정", false},
        {"MainMenu", "mnuEditCode16", "fmCode2", "처리결과 코드 설정", false},
        {"SubMainMenu", "mnuShowCode0", "fmCode2", "은행 코드 보기", false},
        {"MainMenu", "N49", "fmCode1", "이용자설정 (이용기관)", true},
        {"SubMainMenu", "MenuItem60", "fmCode1", "이용자설정 (이용기관) 보기", false},
        {"MainMenu", "mnuSetupPassword", "fmConfig", "S/W 비밀번호 설정", false},
        {"MainMenu", "mnuSetupScreen", "fmConfig", "화면 설정", false},
        {"SubMainMenu", "mnuSetupScreen", "fmConfig", "화면 설정", false},
    };
    // Each entry is opened and closed in turn, and its item name labels any failure.
    for (const auto& c : cases) {
        const Seen seen = open(c.menu, c.item);
        EXPECT_EQ(seen.name, QString::fromLatin1(c.name)) << c.item;
        EXPECT_EQ(seen.title, QString::fromUtf8(c.title)) << c.item;
        EXPECT_EQ(seen.input, c.input) << c.item;
        EXPECT_TRUE(seen.modal) << c.item;
    }
}

}  // namespace
}  // namespace wardbank
