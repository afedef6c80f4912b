/*
 * Builds the modal password window and hands each typed password to a PasswordPrompt, which
 * decides the outcome. The login ID arrives as CP949 bytes and is converted for display in a
 * read-only field, while the password field hides what is typed. OK runs Confirm, which converts
 * the text back to CP949, submits it, shows any returned message and then accepts, rejects or
 * clears the field. Cancel rejects at once without a submission, so it adds no failure to the
 * prompt's count.
 */
#include "keelbox/frame/password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "keelbox/frame/qt_text.h"
#include "platform/text/cp949.h"

namespace keelbox {

PasswordDialog::PasswordDialog(PasswordPrompt& prompt, QWidget* parent)
    : QDialog(parent), prompt_(prompt) {
    setObjectName("PasswordDialog");
    setWindowTitle(Q(PasswordPrompt::kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(PasswordPrompt::kText), this));
    auto* form = new QFormLayout;
    auto* loginId = new QLineEdit(Q(platform::text::FromCp949(prompt.LoginId())), this);
    loginId->setObjectName("loginId");
    loginId->setReadOnly(true);
    password_ = new QLineEdit(this);
    password_->setObjectName("password");
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("사용자 ID"), loginId);
    form->addRow(QStringLiteral("암호"), password_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PasswordDialog::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Focus goes to the password field because the only other field is read-only.
    password_->setFocus();
}

void PasswordDialog::Confirm() {
    // Qt holds the text as UTF-16. It goes to UTF-8 and then to CP949 because Submit compares
    // bytes exactly with the stored password, which is in CP949.
    QByteArray typed = password_->text().toUtf8();
    PasswordPrompt::Outcome outcome =
        prompt_.Submit(platform::text::ToCp949(std::string_view(typed.data(), typed.size())));
    // The warning comes before the dialog closes, so on a refusal the user reads the
    // too-many-tries text first.
    if (!outcome.message.empty()) QMessageBox::warning(this, windowTitle(), Q(outcome.message));
    switch (outcome.state) {
        case PasswordPrompt::State::Confirmed:
            accept();
            break;
        case PasswordPrompt::State::Refused:
            reject();
            break;
        // The failure count lives in prompt_, not in the dialog, so a new dialog on the same
        // prompt keeps earlier misses.
        case PasswordPrompt::State::TryAgain:
            password_->clear();
            password_->setFocus();
            break;
    }
}

}  // namespace keelbox
