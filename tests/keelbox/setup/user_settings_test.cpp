// The user-settings form without the window: the summary line of each link, OK's checks and
// what it writes (the password only in its scrambled forms), and the notes of two check boxes.

#include "keelbox/setup/user_settings.h"

#include "keelbox/frame/recording_view.h"
#include "keelbox/frame/stored_password.h"
#include "tests/keelbox/frame/frame_fixture.h"

namespace keelbox {
namespace {

using testing::RegistryTest;
using testing::ScratchFolder;

class UserSettingsTest : public RegistryTest {
protected:
    // Each call builds a fresh Settings over the same store under root "R".
    Settings settings() { return Settings(*store_, "R"); }

    // A form whose three folders exist.
    UserForm Ready() {
        // Every call uses the same scratch folder, so repeated calls give folders that exist again
        // even after an earlier case changed the form.
        const std::filesystem::path dir = ScratchFolder("user_settings");
        UserForm form;
        form.loginId = "APT0001";
        // The password includes a Korean letter, so its code-page form (Cp) differs from the UTF-8
        // text the form holds.
        form.password = "pw한12";
        // Each of the three folders gets its own name under the scratch folder and is created, so
        // OK's folder checks pass unless a case breaks one of them.
        for (std::string* folder : {&form.sendDir, &form.recvDir, &form.resultDir}) {
            *folder = (dir / ("폴더" + std::to_string(folder - &form.sendDir))).string();
            std::filesystem::create_directories(*folder);
        }
        return form;
    }
    RecordingView view_;
};

TEST_F(UserSettingsTest, SummaryLineOfEachLink) {
    struct Case {
        const char* name;
        LinkKind link;
        std::vector<std::pair<const char*, std::int64_t>> integers;
        std::vector<std::pair<const char*, const char*>> texts;
        std::string expected;
    };
    // kNothingConfigured is the summary line whenever the chosen link lacks a value it needs.
    const std::string none(kNothingConfigured);
    // An internet summary needs an in-range HOST-NAME; a dial-up summary needs both HOST-NAME and
    // PPP-SCRIPT and names the script, the number in PPP-NUM1 and the host; a modem summary needs
    // PORT.
    const Case cases[] = {
        {"internet, host 1", LinkKind::Internet, {{"HOST-NAME", 1}}, {}, "호스트:Rod-UZI"},
        {"internet, no host", LinkKind::Internet, {}, {}, none},
        {"internet, host out of range", LinkKind::Internet, {{"HOST-NAME", 2}}, {}, none},
        {"dial-up",
         LinkKind::Dialup,
         {{"HOST-NAME", 0}, {"PPP-SCRIPT", 1}},
         {{"PPP-NUM1", "16009001"}},
         "스크립트:Rod-UZI, 연결:16009001, 호스트:아던트EDI"},
        {"dial-up without script", LinkKind::Dialup, {{"HOST-NAME", 0}}, {}, none},
        {"dial-up without host", LinkKind::Dialup, {{"PPP-SCRIPT", 0}}, {}, none},
        {"modem",
         LinkKind::Modem,
         {},
         {{"PORT", "COM3"}, {"CONNECT1", "<고속망>"}, {"SPEED", "9600"}},
         "Port:COM3, Connect:<고속망>, Speed:9600"},
        {"modem without port", LinkKind::Modem, {}, {{"SPEED", "9600"}}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (void)store_->DeleteKey("Software");
        for (const auto& [name, value] : c.integers)
            SetInteger("R", kComm, name, value);
        for (const auto& [name, value] : c.texts)
            SetText("R", kComm, name, value);
        EXPECT_EQ(LinkSummary(settings(), c.link), c.expected);
    }
}

TEST_F(UserSettingsTest, OkRefusesMissingFoldersAndHeaderGenerationWithoutEntries) {
    struct Case {
        const char* name;
        std::function<void(UserForm&)> change;
        std::string_view message;
    };
    // The folder check refuses a path under a missing folder, an empty path and a path that names
    // a file; header generation is refused because no COUNT is stored for the header entries.
    const Case cases[] = {
        {"send folder missing", [](UserForm& f) { f.sendDir += "/없음"; }, kMissingFolder},
        {"receive folder empty", [](UserForm& f) { f.recvDir.clear(); }, kMissingFolder},
        {"result folder is a file",
         [](UserForm& f) {
             f.resultDir += "/file";
             // Makes the path exist as a file, so it is the not-a-directory case and not the
             // missing case that gets refused.
             testing::WriteBytes(f.resultDir, "x");
         },
         kMissingFolder},
        {"header generation without entries", [](UserForm& f) { f.headerCheck = true; },
         kNoHeaderEntries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_.events.clear();
        UserForm form = Ready();
        c.change(form);
        Settings s = settings();
        EXPECT_FALSE(SaveUserForm(form, s, view_));
        EXPECT_EQ(view_.AllTexts(), std::vector<std::string>{std::string(c.message)});
    }
    // A refused OK writes to neither the user section nor the comm section.
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kUserInfo)));
    EXPECT_FALSE(store_->KeyExists(SectionPath("R", kComm)));
}

TEST_F(UserSettingsTest, OkWritesEveryValueAndOpeningReadsThemBack) {
    // One stored header entry is enough for header generation to pass OK.
    SetInteger("R", kHeaderInfo, "COUNT", 1);
    UserForm form = Ready();
    form.scriptDir = "/opt/스크립트";
    form.link = LinkKind::Modem;
    form.headerCheck = form.wndTopCheck = form.tryModemCheck = form.appendCheck = true;
    Settings s = settings();
    ASSERT_TRUE(SaveUserForm(form, s, view_));
    EXPECT_TRUE(view_.events.empty());

    auto user = Section("R", kUserInfo);
    const std::string cpPassword = testing::Cp("pw한12");
    // The password is stored twice, both times derived from its code-page bytes: once as binary in
    // PASSWORDBIN and once as text that PasswordFromText turns back into the password.
    EXPECT_EQ(user.ReadBinary("PASSWORDBIN"), PasswordBinFor(cpPassword));
    EXPECT_EQ(PasswordFromText(user.ReadText("PASSWORD").value_or("")), cpPassword);
    EXPECT_NE(user.ReadText("PASSWORD"), cpPassword);  // never as typed
    EXPECT_EQ(user.ReadText("SENDDIR"), form.sendDir);
    EXPECT_EQ(user.ReadText("SCRIPTDIR"), "/opt/스크립트");
    // Unchecked boxes are written as 0, not left out.
    EXPECT_EQ(user.ReadInteger("DELETECHECK"), 0);  // unchecked boxes are written too
    EXPECT_EQ(user.ReadInteger("HEADERCHECK"), 1);
    EXPECT_EQ(user.ReadInteger("TRYMODEMCHECK"), 1);
    // OK writes exactly 19 values into the user section.
    EXPECT_EQ(user.ValueNames().size(), 1u + 2u + 4u + 12u);
    // COM-TYPE 2 stands for the modem link; the window test reads COM-TYPE 2 as the modem choice
    // and COM-TYPE 0 as internet.
    EXPECT_EQ(Section("R", kComm).ReadInteger("COM-TYPE"), 2);

    UserForm back = LoadUserForm(settings());
    EXPECT_EQ(back.loginId, "APT0001");
    // Reading back gives the password as typed, in UTF-8, even though it was stored in code-page
    // form.
    EXPECT_EQ(back.password, "pw한12");
    EXPECT_EQ(back.link, LinkKind::Modem);
    EXPECT_EQ(back.resultDir, form.resultDir);
    EXPECT_TRUE(back.headerCheck && back.wndTopCheck && back.tryModemCheck && back.appendCheck);
    EXPECT_FALSE(back.deleteCheck || back.mouseFixCheck || back.errorCheck);
}

TEST_F(UserSettingsTest, OpeningRulesAndTheNotesOfTwoCheckBoxes) {
    EXPECT_EQ(UserSettingsCaption(), "사용자 환경설정 V2.1.1.5 [2115]");
    // An unknown COM-TYPE opens with the internet link chosen.
    SetInteger("R", kComm, "COM-TYPE", 9);
    EXPECT_EQ(LoadUserForm(settings()).link, LinkKind::Internet);
    // The mouse-fix box is offered only when both WNDTOPCHECK and MOUSEFIXENABLE are stored as 1.
    EXPECT_FALSE(MouseFixOffered(settings()));
    SetInteger("R", kUserInfo, "WNDTOPCHECK", 1);
    EXPECT_FALSE(MouseFixOffered(settings()));
    SetInteger("R", kUserInfo, "MOUSEFIXENABLE", 1);
    EXPECT_TRUE(MouseFixOffered(settings()));

    UserForm form;
    // Trying the modem is enabled for the dial-up link but not for a default form.
    EXPECT_FALSE(TryModemEnabled(form));
    form.link = LinkKind::Dialup;
    EXPECT_TRUE(TryModemEnabled(form));
    CheckTryModem(form, true, view_);
    CheckMouseFix(form, true, view_);
    // Only checking a box gives a note, so the view ends with exactly two notes, in the order the
    // boxes were checked.
    CheckMouseFix(form, false, view_);  // unchecking says nothing
    EXPECT_TRUE(form.tryModemCheck);
    EXPECT_FALSE(form.mouseFixCheck);
    EXPECT_EQ(view_.AllTexts(),
              (std::vector<std::string>{std::string(kTryModemNote), std::string(kMouseFixNote)}));
}

}  // namespace
}  // namespace keelbox
