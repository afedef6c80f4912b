#pragma once
// The password prompt window: shows the user ID, takes the password hidden and leaves the
// decision to PasswordPrompt.

#include <QDialog>

#include "keelbox/frame/password_prompt.h"

class QLineEdit;

namespace keelbox {

class PasswordDialog : public QDialog {
public:
    PasswordDialog(PasswordPrompt& prompt, QWidget* parent = nullptr);

    QLineEdit* PasswordEdit() const { return password_; }

    // Submits the typed password; the same as pressing OK.
    void Confirm();

private:
    PasswordPrompt& prompt_;
    QLineEdit* password_;
};

}  // namespace keelbox
