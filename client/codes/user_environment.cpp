/*
 * Backs the user-environment window without its widgets: it reads the start picture and the notice
 * colours from the settings file, lets the window change them, checks a password change and writes
 * everything back. Open must run before the picture and colour getters mean anything, and
 * SetPasswords must hand over the three editors before Confirm. Confirm runs the password checks
 * only on the password page and then stores the screen settings, so a refused password stores
 * nothing at all, while a stored password is followed by the screen values. Each write goes
 * through Stored, which reports a failed write and keeps the window open.
 */
#include "client/codes/user_environment.h"

#include <QDir>

#include "client/main/message_service.h"
#include "platform/text/cp949.h"

namespace wardbank {

// Red sits in the low byte: 0x00332211 gives red 0x11, green 0x22, blue 0x33; bits above the third
// byte are dropped.
QColor ColourFromSetting(std::int64_t value) {
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The inverse of ColourFromSetting: red 0x11, green 0x22, blue 0x33 give 0x332211, and alpha is
// not kept.
std::int64_t SettingFromColour(const QColor& colour) {
    return std::int64_t(colour.red()) | std::int64_t(colour.green()) << 8 |
           std::int64_t(colour.blue()) << 16;
}

bool SwPasswordStorable(const QString& password) {
    // The text makes a round trip through CP949, so any character CP949 lacks comes back different
    // and refuses the password.
    const std::string bytes = platform::text::ToCp949(password.toStdString());
    if (QString::fromStdString(platform::text::FromCp949(bytes)) != password) return false;
    // The explicit length 3 keeps the NUL in the search set; a plain literal would stop at it and
    // search for CR and LF only.
    return ComplementBytes(bytes).find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

TConfigPage ConfigPageOfTag(int tag) {
    // Only tag 1 gives the password page; 0, 2 or any other tag gives the screen page.
    return tag == 1 ? TConfigPage::Password : TConfigPage::Screen;
}

QString ConfigCaption(TConfigPage page) {
    return page == TConfigPage::Password ? QStringLiteral("S/W 비밀번호 설정")
                                         : QStringLiteral("화면 설정");
}

QStringList StartPictures(const QString& pictureFolder) {
    QDir folder(pictureFolder);
    folder.setNameFilters({QStringLiteral("Main*.bmp")});
    folder.setFilter(QDir::Files);  // name filters match without regard to case
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    // Only plain files are listed, sorted by name with case ignored; a folder that does not exist
    // gives an empty list.
    return folder.entryList();
}

UserEnvironment::UserEnvironment(MessageService& messages, FirmIni settings, QString pictureFolder,
                                 TConfigPage page)
    : messages_(messages),
      settings_(std::move(settings)),
      picture_folder_(std::move(pictureFolder)),
      page_(page) {}

void UserEnvironment::Open() {
    pictures_ = StartPictures(picture_folder_);
    const QString configured = settings_.MainPicture().toUpper();
    selected_ = -1;
    // The last case-insensitive match wins; with no match selected_ stays -1, and StoreScreen then
    // leaves the configured picture as it was.
    for (int i = 0; i < pictures_.size(); ++i)
        if (pictures_[i].toUpper() == configured) selected_ = i;
    text_colour_ = ColourFromSetting(settings_.NoticeTextColor());
    back_colour_ = ColourFromSetting(settings_.NoticeBackColor());
}

void UserEnvironment::SelectPicture(int index) {
    // -1 clears the choice; any index outside -1 to size-1 is ignored and the earlier choice is
    // kept.
    if (index >= -1 && index < pictures_.size()) selected_ = index;
}

void UserEnvironment::SetTextColour(const QColor& colour) {
    // An invalid colour is ignored, so the colour read by Open, or the last valid one set, is what
    // gets stored.
    if (colour.isValid()) text_colour_ = colour;
}

void UserEnvironment::SetBackColour(const QColor& colour) {
    if (colour.isValid()) back_colour_ = colour;
}

void UserEnvironment::SetPasswords(const QString& oldPassword, const QString& newPassword,
                                   const QString& confirmation) {
    old_ = oldPassword;
    new_ = newPassword;
    confirm_ = confirmation;
}

bool UserEnvironment::Confirm() {
    if (page_ == TConfigPage::Password && !ConfirmPassword()) return false;
    return StoreScreen();
}

bool UserEnvironment::ConfirmPassword() {
    // An empty stored password matches an empty entry.
    if (old_ != settings_.ReadSwPassword()) {
        messages_.InfoBox(QStringLiteral("\"기존비밀번호\"가 틀리게 입력되었습니다."));
        focus_ = TPasswordEditor::Old;
        return false;
    }
    if (new_ != confirm_) {
        messages_.InfoBox(
            QStringLiteral("\"새 비밀번호\"와 \"확인 비밀번호\"가 틀리게 입력되었습니다."));
        focus_ = TPasswordEditor::New;
        return false;
    }
    // Clearing a password that was set needs a yes; false is passed as the default answer.
    if (!old_.isEmpty() && new_.isEmpty() &&
        !messages_.AskYesNo(QStringLiteral("비밀번호를 등록하지 않으시겠습니까?"), false)) {
        focus_ = TPasswordEditor::New;
        return false;
    }
    // From here on every refusal points at the new-password editor.
    focus_ = TPasswordEditor::New;
    // A password the file would keep in another form could never be typed at the start-up
    // again and would lock the office out of the program.
    if (!SwPasswordStorable(new_)) {
        messages_.InfoBox(QStringLiteral(
            "비밀번호에 사용할 수 없는 글자가 있습니다.\r\r다른 비밀번호를 입력하십시오."));
        return false;
    }
    // This is the first write; every earlier return leaves the settings file untouched.
    return Stored(settings_.WriteSwPassword(new_));
}

bool UserEnvironment::StoreScreen() {
    // The picture is written only when one is selected; && stops at the first failed write, so the
    // back colour is written only after the text colour was.
    if (selected_ >= 0 && selected_ < pictures_.size() &&
        !Stored(settings_.SetMainPicture(pictures_[selected_])))
        return false;
    return Stored(settings_.SetNoticeTextColor(SettingFromColour(text_colour_))) &&
           Stored(settings_.SetNoticeBackColor(SettingFromColour(back_colour_)));
}

// A setting that could not be written is said, and the window stays open: closing it as if
// stored would leave the user believing, for instance, in a password that was never kept.
bool UserEnvironment::Stored(bool written) {
    if (!written)
        messages_.ErrorBox(
            QStringLiteral("설정을 저장하지 못했습니다.\r\r%1").arg(settings_.Path()));
    return written;
}

}  // namespace wardbank
