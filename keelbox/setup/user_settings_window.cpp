/*
 * Builds the user settings dialog around a UserForm loaded once at construction. Each section
 * builder reads form_ to set its widgets, the check boxes and radio buttons write back into form_
 * as the user changes them, and the text fields are copied in only when OK is pressed. UpdateRules
 * recomputes the link summary and the enabled state of the dependent controls after each link or
 * check change. The "설정" buttons open the link's or the header's own window, which write settings
 * themselves, and accept hands the finished form to SaveUserForm, closing only when it was
 * written.
 */
#include "keelbox/setup/user_settings_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "keelbox/frame/qt_text.h"
#include "keelbox/setup/dialup_settings_window.h"
#include "keelbox/setup/header_info_window.h"
#include "keelbox/setup/modem_settings_window.h"
#include "keelbox/setup/network_settings_window.h"
#include "keelbox/setup/window_frame.h"

namespace keelbox {
namespace {

struct FolderRow {
    const char* name;
    const char* label;
    std::string UserForm::*member;
};
constexpr FolderRow kFolderRows[] = {
    {"sendDir", "송신폴더:", &UserForm::sendDir},
    {"recvDir", "수신폴더:", &UserForm::recvDir},
    {"resultDir", "결과폴더:", &UserForm::resultDir},
    {"scriptDir", "스크립트:", &UserForm::scriptDir},
};

}  // namespace

// A cancelled chooser returns an empty string, which becomes nullopt so the caller keeps the field
// unchanged; a chosen folder comes back with the platform's separators.
std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& current) {
    // The platform's chooser never changes the process's working folder.
    const QString chosen =
        QFileDialog::getExistingDirectory(parent, QStringLiteral("Directory 설정"), Q(current));
    if (chosen.isEmpty()) return std::nullopt;
    return Utf8Of(QDir::toNativeSeparators(chosen));
}

UserSettingsWindow::UserSettingsWindow(Settings& settings, View& view, FolderPicker picker,
                                       QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      view_(view),
      picker_(std::move(picker)),
      form_(LoadUserForm(settings)) {
    setObjectName("UserSettingsWindow");
    PrepareSettingsWindow(*this, settings, UserSettingsCaption());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const OkCancelButtons okCancel = AddOkCancel(*this, buttons);
    ok_ = okCancel.ok;
    cancel_ = okCancel.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildAccount());
    layout->addWidget(BuildLink());
    layout->addWidget(BuildFolders());
    layout->addWidget(BuildChecks());
    layout->addLayout(buttons);
    // Must come after BuildLink and BuildChecks: it uses summary_, headerSetup_, mouseFix_ and
    // tryModem_, which only those create.
    UpdateRules();
}

QWidget* UserSettingsWindow::BuildAccount() {
    auto* box = new QWidget(this);
    loginId_ = new QLineEdit(box);
    loginId_->setObjectName("loginId");
    ShowLimited(loginId_, Q(form_.loginId), kLoginIdLimit);
    password_ = new QLineEdit(box);
    password_->setObjectName("password");
    ShowLimited(password_, Q(form_.password), kPasswordLimit);
    password_->setEchoMode(QLineEdit::Password);
    // Stored passwords hold at most 12 bytes: ten plain characters always fit, ten Korean
    // ones would be cut without a word.
    password_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x20-\\x7e]*")), password_));
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("사용자 ID :"), loginId_);
    form->addRow(QStringLiteral("비밀번호 :"), password_);
    return box;
}

QWidget* UserSettingsWindow::BuildLink() {
    auto* box = new QGroupBox(this);
    linkGroup_ = new QButtonGroup(box);
    const char* names[] = {"internet", "dialup", "modem"};
    const QString texts[] = {QStringLiteral("인터넷접속"), QStringLiteral("PPP접속"),
                             QStringLiteral("모뎀접속")};
    auto* radios = new QHBoxLayout;
    // Button ids 0 to 2 match the LinkKind values, so the id from idClicked converts straight to a
    // LinkKind.
    for (int i = 0; i < 3; ++i) {
        links_[i] = new QRadioButton(texts[i], box);
        links_[i]->setObjectName(names[i]);
        linkGroup_->addButton(links_[i], i);
        radios->addWidget(links_[i]);
    }
    // LoadUserForm keeps form_.link within 0 to 2, so this index is one of the three buttons.
    links_[static_cast<int>(form_.link)]->setChecked(true);
    linkSetup_ = new QPushButton(QStringLiteral("설정"), box);
    linkSetup_->setObjectName("linkSetup");
    radios->addWidget(linkSetup_);
    summary_ = new QLabel(box);
    summary_->setObjectName("summary");
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(radios);
    layout->addWidget(summary_);
    // A click only records the choice and refreshes the summary and rules; nothing is written
    // until OK.
    connect(linkGroup_, &QButtonGroup::idClicked, this, [this](int id) {
        form_.link = static_cast<LinkKind>(id);
        UpdateRules();
    });
    connect(linkSetup_, &QPushButton::clicked, this, &UserSettingsWindow::OpenLinkWindow);
    return box;
}

QWidget* UserSettingsWindow::BuildFolders() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    // One row per kFolderRows entry; folders_[i] keeps row i's field for accept to read back.
    for (int i = 0; i < 4; ++i) {
        const FolderRow& row = kFolderRows[i];
        auto* field = new QLineEdit(Q(form_.*row.member), box);
        field->setObjectName(row.name);
        auto* browse = new QPushButton(QStringLiteral("검색"), box);
        browse->setObjectName(QString::fromLatin1(row.name) + QStringLiteral("Browse"));
        grid->addWidget(new QLabel(QString::fromUtf8(row.label), box), i, 0);
        grid->addWidget(field, i, 1);
        grid->addWidget(browse, i, 2);
        folders_[i] = field;
        // The lambda captures this row's field, so each browse button fills its own row, and the
        // picker starts from the field's current text.
        connect(browse, &QPushButton::clicked, this, [this, field] {
            if (auto chosen = picker_(this, Utf8Of(field->text()))) field->setText(Q(*chosen));
        });
    }
    return box;
}

QCheckBox* UserSettingsWindow::Check(QWidget* parent, const char* name, const QString& text,
                                     bool UserForm::*member) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    // The value is set before toggled is connected, so building the box neither changes form_ nor
    // calls UpdateRules, whose controls may not exist yet.
    box->setChecked(form_.*member);
    connect(box, &QCheckBox::toggled, this, [this, member](bool on) {
        form_.*member = on;
        UpdateRules();
    });
    return box;
}

QWidget* UserSettingsWindow::BuildChecks() {
    auto* box = new QGroupBox(this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(
        Check(box, "deleteCheck", QStringLiteral("송신후 삭제"), &UserForm::deleteCheck), 0, 0);
    grid->addWidget(
        Check(box, "appendCheck", QStringLiteral("수신화일 Append"), &UserForm::appendCheck), 0, 1);
    grid->addWidget(
        Check(box, "passwordCheck", QStringLiteral("비밀번호검사"), &UserForm::passwordCheck), 1,
        0);
    grid->addWidget(
        Check(box, "errorCheck", QStringLiteral("오류시 송신허용"), &UserForm::errorCheck), 1, 1);
    grid->addWidget(
        Check(box, "messageCheck", QStringLiteral("메세지 미출력"), &UserForm::messageCheck), 2, 0);
    grid->addWidget(
        Check(box, "compressCheck", QStringLiteral("압축전송"), &UserForm::compressCheck), 2, 1);
    grid->addWidget(
        Check(box, "resultCheck", QStringLiteral("송신결과수신"), &UserForm::resultCheck), 3, 0);
    headerCheck_ = Check(box, "headerCheck", QStringLiteral("헤더생성"), &UserForm::headerCheck);
    headerSetup_ = new QPushButton(QStringLiteral("설정"), box);
    headerSetup_->setObjectName("headerSetup");
    auto* header = new QHBoxLayout;
    header->addWidget(headerCheck_);
    header->addWidget(headerSetup_);
    grid->addLayout(header, 3, 1);
    grid->addWidget(
        Check(box, "headerValCheck", QStringLiteral("헤더검사"), &UserForm::headerValCheck), 4, 0);
    wndTop_ = Check(box, "wndTopCheck", QStringLiteral("항상위"), &UserForm::wndTopCheck);
    grid->addWidget(wndTop_, 4, 1);
    // Built without Check: its handler shows a note on clicked and changes no other control's
    // rule, so UpdateRules is not needed.
    mouseFix_ = new QCheckBox(QStringLiteral("이동제한"), box);
    mouseFix_->setObjectName("mouseFixCheck");
    mouseFix_->setChecked(form_.mouseFixCheck);
    // Visibility is decided once from stored settings; a hidden box still keeps its loaded value,
    // and OK saves it.
    mouseFix_->setVisible(MouseFixOffered(settings_));
    grid->addWidget(mouseFix_, 5, 0);
    tryModem_ = new QCheckBox(QStringLiteral("PPP접속 실패시 모뎀접속"), box);
    tryModem_->setObjectName("tryModemCheck");
    tryModem_->setChecked(form_.tryModemCheck);
    grid->addWidget(tryModem_, 5, 1);
    // Only the user's own clicks bring the notes; the values read at opening do not.
    connect(mouseFix_, &QCheckBox::clicked, this,
            [this](bool on) { CheckMouseFix(form_, on, view_); });
    connect(tryModem_, &QCheckBox::clicked, this,
            [this](bool on) { CheckTryModem(form_, on, view_); });
    connect(headerSetup_, &QPushButton::clicked, this,
            [this] { RunHeaderInfoWindow(settings_, view_, this); });
    return box;
}

LinkKind UserSettingsWindow::ChosenLink() const {
    return form_.link;
}

void UserSettingsWindow::OpenLinkWindow() {
    bool changed = false;
    switch (ChosenLink()) {
        case LinkKind::Internet:
            changed = RunNetworkSettingsWindow(settings_, view_, this);
            break;
        case LinkKind::Dialup:
            changed = RunDialupSettingsWindow(settings_, view_, this);
            break;
        case LinkKind::Modem:
            changed = RunModemSettingsWindow(settings_, view_, this);
            break;
    }
    // The summary is refreshed only when the link window reports OK, the case in which it says its
    // values were written.
    if (changed) summary_->setText(Q(LinkSummary(settings_, ChosenLink())));
}

void UserSettingsWindow::UpdateRules() {
    // The summary is read from stored settings, so it shows the chosen link's saved values, not
    // anything typed in this window.
    summary_->setText(Q(LinkSummary(settings_, ChosenLink())));
    headerSetup_->setEnabled(HeaderSetupEnabled(form_));
    mouseFix_->setEnabled(MouseFixEnabled(form_));
    tryModem_->setEnabled(TryModemEnabled(form_));
}

void UserSettingsWindow::accept() {
    // The check boxes and the link are already in form_; only the text fields are copied now.
    form_.loginId = Utf8Of(loginId_->text());
    form_.password = Utf8Of(password_->text());
    for (int i = 0; i < 4; ++i)
        form_.*kFolderRows[i].member = Utf8Of(folders_[i]->text().trimmed());
    // When SaveUserForm refuses, its message has been shown and the window stays open with the
    // form as it is.
    if (SaveUserForm(form_, settings_, view_)) QDialog::accept();
}

bool RunUserSettingsWindow(Settings& settings, View& view, QWidget* parent, FolderPicker picker) {
    // The constructor takes the picker before the parent, the reverse of this function's order.
    UserSettingsWindow window(settings, view, std::move(picker), parent);
    return window.exec() == QDialog::Accepted;
}

}  // namespace keelbox
