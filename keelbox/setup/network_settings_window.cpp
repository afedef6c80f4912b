/*
 * Builds the network settings dialog over the HostForm functions. The constructor lays out the
 * host list and the length- and digit-limited fields, fills them from LoadNetworkForm, and only
 * then connects the host list and "기본값". Show and Taken move a HostForm into and out of the
 * widgets, and accept hands Taken's form to SaveNetworkForm, closing only when it was written.
 */
#include "keelbox/setup/network_settings_window.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "keelbox/frame/qt_text.h"
#include "keelbox/setup/window_frame.h"

namespace keelbox {
namespace {

QLineEdit* Field(QWidget* parent, const char* name, int limit) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(limit);
    return field;
}

// The pattern also accepts the empty text, so an emptied field still reaches SaveNetworkForm,
// which refuses it with its own message.
void DigitsOnly(QLineEdit* field) {
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
}

}  // namespace

NetworkSettingsWindow::NetworkSettingsWindow(Settings& settings, View& view, QWidget* parent)
    : QDialog(parent), settings_(settings), view_(view) {
    setObjectName("NetworkSettingsWindow");
    PrepareSettingsWindow(*this, settings, kNetworkSettingsCaption);
    host_ = new QComboBox(this);
    host_->setObjectName("host");
    for (std::string_view name : kHostEntryNames)
        host_->addItem(Q(name));
    address_ = Field(this, "address", kHostAddressLimit);
    port_ = Field(this, "port", kHostPortLimit);
    timeout_ = Field(this, "timeout", kHostTimeoutLimit);
    DigitsOnly(port_);
    DigitsOnly(timeout_);
    auto* timeoutRow = new QHBoxLayout;
    timeoutRow->addWidget(timeout_);
    timeoutRow->addWidget(new QLabel(QStringLiteral("초"), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("호스트 :"), host_);
    form->addRow(QStringLiteral("서버주소 :"), address_);
    form->addRow(QStringLiteral("포트 :"), port_);
    form->addRow(QStringLiteral("대기시간 :"), timeoutRow);
    lowSpeedLimit_ = Field(this, "lowSpeedLimit", kLowSpeedLimitDigits);
    lowSpeedTime_ = Field(this, "lowSpeedTime", kLowSpeedLimitDigits);
    DigitsOnly(lowSpeedLimit_);
    DigitsOnly(lowSpeedTime_);
    auto* lowSpeedRow = new QHBoxLayout;
    lowSpeedRow->addWidget(lowSpeedLimit_);
    lowSpeedRow->addWidget(new QLabel(QStringLiteral("바이트/초, "), this));
    lowSpeedRow->addWidget(lowSpeedTime_);
    lowSpeedRow->addWidget(new QLabel(QStringLiteral("초 평균"), this));
    form->addRow(QStringLiteral("최저 전송속도 :"), lowSpeedRow);
    defaults_ = new QPushButton(QStringLiteral("기본값"), this);
    defaults_->setObjectName("defaults");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults_);
    buttons->addStretch();
    const OkCancelButtons okCancel = AddOkCancel(*this, buttons);
    ok_ = okCancel.ok;
    cancel_ = okCancel.cancel;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    Show(LoadNetworkForm(settings_));
    // Switching the host list reloads that entry from the stored values, so typed but unsaved
    // edits of the previous entry are dropped.
    connect(host_, &QComboBox::currentIndexChanged, this,
            [this](int index) { Show(LoadHostEntry(settings_, index)); });
    // The factory values are written to settings at the click, not at OK, and the fields show them
    // at once.
    connect(defaults_, &QPushButton::clicked, this,
            [this] { Show(RestoreFactoryHost(settings_, host_->currentIndex())); });
}

void NetworkSettingsWindow::Show(const HostForm& form) {
    // Setting a different index would otherwise emit currentIndexChanged, whose handler reloads
    // that entry from storage over the form being shown.
    const QSignalBlocker quiet(host_);
    host_->setCurrentIndex(static_cast<int>(form.entry));
    ShowLimited(address_, Q(form.address), kHostAddressLimit);
    ShowLimited(port_, Q(form.port), kHostPortLimit);
    ShowLimited(timeout_, Q(form.timeout), kHostTimeoutLimit);
    ShowLimited(lowSpeedLimit_, Q(form.lowSpeedLimit), kLowSpeedLimitDigits);
    ShowLimited(lowSpeedTime_, Q(form.lowSpeedTime), kLowSpeedLimitDigits);
}

HostForm NetworkSettingsWindow::Taken() const {
    HostForm form;
    // The list's index is the entry number because the items were added in kHostEntryNames order;
    // -1 with nothing selected becomes 0 on saving.
    form.entry = host_->currentIndex();
    // Only the address is trimmed; the other fields accept digits only, so they hold no spaces.
    form.address = Utf8Of(address_->text().trimmed());
    form.port = Utf8Of(port_->text());
    form.timeout = Utf8Of(timeout_->text());
    form.lowSpeedLimit = Utf8Of(lowSpeedLimit_->text());
    form.lowSpeedTime = Utf8Of(lowSpeedTime_->text());
    return form;
}

void NetworkSettingsWindow::accept() {
    // Overriding accept keeps OK from closing the window when SaveNetworkForm refused; its message
    // has then already been shown.
    if (SaveNetworkForm(Taken(), settings_, view_)) QDialog::accept();
}

bool RunNetworkSettingsWindow(Settings& settings, View& view, QWidget* parent) {
    NetworkSettingsWindow window(settings, view, parent);
    return window.exec() == QDialog::Accepted;
}

}  // namespace keelbox
