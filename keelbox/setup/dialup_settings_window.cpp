/*
 * Builds the two dial-up dialogs over the forms of dialup_settings. The settings window edits the
 * entry, its number and the host, and its buttons open the device window and the network settings
 * window. It keeps a DialupForm in form_: Show copies the form into the widgets, Take copies the
 * edited fields back, and every reload of the entry or the host changes form_ before Show runs.
 * Each dialog is accepted only when SaveDialupForm or SaveDialupDeviceForm succeeds.
 */
#include "keelbox/setup/dialup_settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/qt_text.h"
#include "keelbox/setup/network_settings.h"
#include "keelbox/setup/network_settings_window.h"
#include "keelbox/setup/window_frame.h"

namespace keelbox {
namespace {

// An item's index is used directly as the entry or host number stored in the form, so the list
// order must follow kHostEntryNames.
QComboBox* EntryList(QWidget* parent, const char* name) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (std::string_view entry : kHostEntryNames)
        list->addItem(Q(entry));
    return list;
}

QPushButton* OkButton(QDialogButtonBox* buttons) {
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName("ok");
    return ok;
}

}  // namespace

DialupSettingsWindow::DialupSettingsWindow(Settings& settings, View& view, DialupDevices& devices,
                                           QWidget* parent)
    : QDialog(parent), settings_(settings), view_(view), devices_(devices) {
    setObjectName("DialupSettingsWindow");
    PrepareSettingsWindow(*this, settings_, kDialupSettingsCaption);
    // If the defaults cannot be scrambled, the window starts from an empty form, which
    // SaveDialupForm would refuse for its empty user.
    form_ = LoadDialupForm(settings_, DefaultRandom()).value_or(DialupForm{});

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    entry_ = EntryList(this, "script");
    auto* modemSetup = new QPushButton(QStringLiteral("모뎀셋팅"), this);
    modemSetup->setObjectName("modemSetup");
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(entry_, 1);
    entryRow->addWidget(modemSetup);
    fields->addRow(QStringLiteral("스크립트 :"), entryRow);
    number_ = new QLineEdit(this);
    number_->setObjectName("number");
    // The validator lets only digits be typed into the number.
    number_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), number_));
    fields->addRow(QStringLiteral("접속번호 :"), number_);
    layout->addLayout(fields);

    auto* internet = new QGroupBox(QStringLiteral("인터넷접속"), this);
    auto* hostRow = new QHBoxLayout(internet);
    host_ = EntryList(internet, "host");
    auto* hostSetup = new QPushButton(QStringLiteral("설정"), internet);
    hostSetup->setObjectName("hostSetup");
    hostRow->addWidget(new QLabel(QStringLiteral("호스트 :"), internet));
    hostRow->addWidget(host_, 1);
    hostRow->addWidget(hostSetup);
    layout->addWidget(internet);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = OkButton(buttons);
    layout->addWidget(buttons);
    // Show runs only once entry_, number_ and host_ exist, since it writes into all three.
    Show();

    connect(entry_, &QComboBox::activated, this, &DialupSettingsWindow::ChooseEntry);
    connect(modemSetup, &QPushButton::clicked, this, &DialupSettingsWindow::OpenDeviceWindow);
    connect(hostSetup, &QPushButton::clicked, this, &DialupSettingsWindow::OpenNetworkWindow);
    connect(buttons, &QDialogButtonBox::accepted, this, &DialupSettingsWindow::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The usability check runs last and may show its message boxes before the window appears;
    // while OK is disabled, Confirm does nothing.
    ok_->setEnabled(DialupSettingsUsable(devices_, view_));
}

void DialupSettingsWindow::Show() {
    entry_->setCurrentIndex(static_cast<int>(form_.entry));
    number_->setText(Q(form_.number));
    host_->setCurrentIndex(static_cast<int>(form_.hostName));
}

// The fields the user edits, into the form; the rest of the form is not shown.
void DialupSettingsWindow::Take() {
    form_.number = Utf8Of(number_->text());
    // currentIndex is -1 when nothing is selected, and that value is clamped to the first host.
    form_.hostName = std::max(0, host_->currentIndex());
}

void DialupSettingsWindow::ChooseEntry(int entry) {
    // The host on screen survives a change of entry, because a freshly loaded form carries host 0.
    const std::int64_t host = std::max(0, host_->currentIndex());
    // When loading fails, form_ keeps the previous entry, and Show moves the list back onto it.
    if (auto loaded = LoadDialupEntry(settings_, entry, DefaultRandom())) form_ = *loaded;
    form_.hostName = host;
    Show();
}

void DialupSettingsWindow::OpenDeviceWindow() {
    // The device window saves on its own, and nothing in form_ depends on it.
    DialupDeviceWindow window(settings_, view_, devices_.ModemDevices(), this);
    window.exec();
}

void DialupSettingsWindow::OpenNetworkWindow() {
    Take();  // the number typed so far survives the reload
    RunNetworkSettingsWindow(settings_, view_, this);
    // The network window may have changed HOST-NAME, so it is read back here, overriding the host
    // that Take just copied.
    ReloadDialupHost(form_, settings_);
    Show();
}

void DialupSettingsWindow::Confirm() {
    // This guard keeps an accept from saving while the opening checks left OK disabled.
    if (!ok_->isEnabled()) return;
    Take();
    if (SaveDialupForm(form_, settings_, view_)) accept();
}

DialupDeviceWindow::DialupDeviceWindow(Settings& settings, View& view,
                                       std::vector<std::string> devices, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      view_(view),
      form_(LoadDialupDeviceForm(settings, std::move(devices))) {
    setObjectName("DialupDeviceWindow");
    PrepareSettingsWindow(*this, settings_, kDialupDeviceCaption);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    device_ = new QComboBox(this);
    device_->setObjectName("device");
    for (const std::string& name : form_.devices)
        device_->addItem(Q(name));
    // The placeholder item fills an empty list, is disabled below and is never saved, because
    // Confirm drops the choice when there are no devices.
    if (form_.devices.empty()) device_->addItem(Q(kNoDevicesInstalled));
    device_->setCurrentIndex(form_.chosen ? static_cast<int>(*form_.chosen) : 0);
    fields->addRow(QStringLiteral("장 치 명 :"), device_);
    extNumber_ = new QLineEdit(Q(form_.extNumber), this);
    extNumber_->setObjectName("extNumber");
    extUse_ = new QCheckBox(QStringLiteral("사용"), this);
    extUse_->setObjectName("extUse");
    extUse_->setChecked(form_.extUse);
    auto* extRow = new QHBoxLayout;
    extRow->addWidget(extNumber_, 1);
    extRow->addWidget(extUse_);
    fields->addRow(QStringLiteral("외선번호:"), extRow);
    layout->addLayout(fields);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = OkButton(buttons);
    layout->addWidget(buttons);
    device_->setEnabled(!form_.devices.empty());
    ok_->setEnabled(!form_.devices.empty());
    connect(buttons, &QDialogButtonBox::accepted, this, &DialupDeviceWindow::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void DialupDeviceWindow::Confirm() {
    // Confirm works on a copy, so form_ keeps the loaded values when saving refuses.
    DialupDeviceForm form = form_;
    if (form.devices.empty())
        form.chosen.reset();
    else if (device_->currentIndex() >= 0)
        form.chosen = static_cast<std::size_t>(device_->currentIndex());
    else
        form.chosen.reset();
    form.extNumber = Utf8Of(extNumber_->text());
    form.extUse = extUse_->isChecked();
    if (SaveDialupDeviceForm(form, settings_, view_)) accept();
}

bool RunDialupSettingsWindow(Settings& settings, View& view, QWidget* parent) {
    // Without a GUI application, no window opens and the settings count as not saved.
    if (!EnsureGuiApplication()) return false;
    LinkDialupDevices devices;
    DialupSettingsWindow window(settings, view, devices, parent);
    // This is true only when OK saved the form; Cancel or closing the window gives false.
    return window.exec() == QDialog::Accepted;
}

}  // namespace keelbox
