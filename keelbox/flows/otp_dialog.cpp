/*
 * Builds the one-time-password window and checks its answer. The constructor shows the host's
 * CP949 challenge, converted for display, in a read-only field, and puts the focus on the empty
 * result field. OK runs Confirm. Confirm refuses an empty entry with a stop message and leaves the
 * window open. Otherwise it stores the entry, converted back to CP949, and accepts, so Result
 * holds text only after an accepted close.
 */
#include "keelbox/flows/otp_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "keelbox/frame/qt_text.h"
#include "platform/text/cp949.h"

namespace keelbox {

OtpDialog::OtpDialog(const std::string& challenge, View& view, QWidget* parent)
    : QDialog(parent), view_(view) {
    setObjectName("OtpDialog");
    setWindowTitle(Q(kOtpCaption));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Q(kOtpText), this));
    auto* form = new QFormLayout;
    auto* shown = new QLineEdit(Q(platform::text::FromCp949(challenge)), this);
    shown->setObjectName("challenge");
    shown->setReadOnly(true);
    result_ = new QLineEdit(this);
    result_->setObjectName("result");
    // The field stops typing after six characters, and Confirm only checks that it is not empty,
    // so any length from one to six is taken.
    result_->setMaxLength(kOtpResultLength);
    form->addRow(QStringLiteral("OTP Random Number:"), shown);
    form->addRow(QStringLiteral("GSK 결과값:"), result_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &OtpDialog::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    result_->setFocus();
}

void OtpDialog::Confirm() {
    const QByteArray typed = result_->text().toUtf8();
    if (typed.isEmpty()) {
        view_.ShowMessageBox(std::string(kOtpEmpty), MessageIcon::Stop);
        result_->setFocus();
        return;
    }
    typed_ = platform::text::ToCp949(std::string_view(typed.data(), typed.size()));
    accept();
}

}  // namespace keelbox
