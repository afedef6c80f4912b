#pragma once
// TfmConfig, the user environment window: the S/W password page or the screen page (start
// picture, notice colours), whichever the menu entry chose, with 확 인 and 취 소.

#include <QDialog>

#include "client/codes/user_environment.h"

class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace wardbank {

class ColourChooser;

class TfmConfig : public QDialog {
    Q_OBJECT
public:
    // tag: the menu entry's tag, 1 for the password page, anything else for the screen page.
    TfmConfig(MessageService& messages, FirmIni settings, const QString& pictureFolder, int tag,
              ColourChooser& colours, QWidget* parent = nullptr);
    ~TfmConfig() override;

    // Shows the window modally with the platform's colour dialog and frees it.
    static void Run(MessageService& messages, FirmIni settings, const QString& pictureFolder,
                    int tag, QWidget* parent);

    UserEnvironment& Logic() { return logic_; }
    QTabWidget* Pages() const { return pages_; }
    QLineEdit* OldPassword() const { return edOld_; }
    QLineEdit* NewPassword() const { return edNew_; }
    QLineEdit* ConfirmPassword() const { return edConfirm_; }
    QListWidget* PictureList() const { return pictures_; }
    QFrame* TextSwatch() const { return textSwatch_; }
    QFrame* BackSwatch() const { return backSwatch_; }

    void BtnOkClick();
    void BtnCancelClick() { reject(); }
    // The "..." buttons.
    void BtnTextColourClick();
    void BtnBackColourClick();

private:
    QWidget* BuildPasswordPage();
    QWidget* BuildScreenPage();
    QFrame* Swatch(const char* name);
    void ShowColours();

    UserEnvironment logic_;
    ColourChooser& colours_;
    QTabWidget* pages_;
    QLineEdit *edOld_, *edNew_, *edConfirm_;
    QListWidget* pictures_;
    QFrame *textSwatch_, *backSwatch_;
};

}  // namespace wardbank
