#pragma once
// The user environment without its window: the S/W password change and the screen settings
// (start-screen picture, notice text and background colours) kept in the settings file.
// TfmConfig draws it.

#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "client/settings/firm_ini.h"

namespace wardbank {

class MessageService;

// Colours as the settings file keeps them (0x00BBGGRR) and back.
QColor ColourFromSetting(std::int64_t value);
std::int64_t SettingFromColour(const QColor& colour);

// The pages; the menu entry's tag 1 opens the password page, any other the screen page.
enum class TConfigPage { Password, Screen };
TConfigPage ConfigPageOfTag(int tag);
QString ConfigCaption(TConfigPage page);

// Names of the files matching "Main*.bmp" (any case) in the picture folder, sorted.
QStringList StartPictures(const QString& pictureFolder);

// Whether the settings file can keep the password so that the start-up reads back the very
// same text: every character must exist in CP949, and no complemented byte may be a line
// break or NUL (the file holds one value per line).
bool SwPasswordStorable(const QString& password);

// Which editor a refused password change points at.
enum class TPasswordEditor { Old, New };

class UserEnvironment {
public:
    UserEnvironment(MessageService& messages, FirmIni settings, QString pictureFolder,
                    TConfigPage page);

    TConfigPage Page() const { return page_; }

    // Fills the picture list, selects the configured picture (compared without regard to
    // case) and reads the colours.
    void Open();

    const QStringList& Pictures() const { return pictures_; }
    int SelectedPicture() const { return selected_; }  // -1 for none
    void SelectPicture(int index);
    QColor TextColour() const { return text_colour_; }
    QColor BackColour() const { return back_colour_; }
    void SetTextColour(const QColor& colour);
    void SetBackColour(const QColor& colour);

    // The three masked editors of the password page.
    void SetPasswords(const QString& oldPassword, const QString& newPassword,
                      const QString& confirmation);

    // " 확 인": true when everything was stored and the window closes. On false nothing of a
    // refused password change was stored; FocusEditor() names the editor to correct.
    bool Confirm();
    TPasswordEditor FocusEditor() const { return focus_; }

private:
    bool ConfirmPassword();
    bool StoreScreen();
    bool Stored(bool written);

    MessageService& messages_;
    FirmIni settings_;
    QString picture_folder_;
    TConfigPage page_;
    QStringList pictures_;
    int selected_ = -1;
    QColor text_colour_, back_colour_;
    QString old_, new_, confirm_;
    TPasswordEditor focus_ = TPasswordEditor::Old;
};

}  // namespace wardbank
