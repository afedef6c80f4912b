/*
 * Builds the modem dialog from LoadModemForm and turns its widgets back into a ModemForm for
 * SaveModemForm. The form read at opening is kept, so values the window does not show are written
 * back unchanged. Each connection is a network list plus an editable number list, refilled
 * whenever the network changes. "모뎀찾기" runs DetectModem on the probe line, which defaults to the
 * platform's serial ports, and puts the found port into the port list.
 */
#include "keelbox/setup/modem_settings_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "keelbox/frame/qt_application.h"
#include "keelbox/frame/qt_text.h"
#include "keelbox/setup/window_frame.h"

namespace keelbox {
namespace {

template <std::size_t N>
QComboBox* ChoiceList(QWidget* parent, const char* name,
                      const std::array<std::string_view, N>& choices, std::size_t chosen) {
    // Items go in array order, so a list index is the same array index that Form and SaveModemForm
    // use.
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    for (std::string_view choice : choices)
        list->addItem(Q(choice));
    list->setCurrentIndex(static_cast<int>(chosen));
    return list;
}

// The busy cursor for as long as a detection runs.
class BusyCursor {
public:
    // Set in the constructor and undone in the destructor, so each BusyCursor restores the cursor
    // exactly once.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

ModemSettingsWindow::ModemSettingsWindow(Settings& settings, View& view, QWidget* parent,
                                         std::unique_ptr<ModemProbeLine> line)
    : QDialog(parent), settings_(settings), view_(view), line_(std::move(line)) {
    if (!line_)
        line_ = std::make_unique<SerialProbeLine>([] {
            QCoreApplication::processEvents();
            return true;
        });
    loaded_ = LoadModemForm(settings_);
    setObjectName("ModemSettingsWindow");
    PrepareSettingsWindow(*this, settings_, kModemSettingsCaption);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    port_ = ChoiceList(this, "port", kModemPorts, loaded_.port);
    auto* find = new QPushButton(QStringLiteral("모뎀찾기"), this);
    find->setObjectName("findModem");
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(port_);
    portRow->addWidget(find);
    form->addRow(QStringLiteral("통신포트 :"), portRow);
    speed_ = ChoiceList(this, "speed", kModemSpeeds, loaded_.speed);
    form->addRow(QStringLiteral("통신속도 :"), speed_);
    modemInit_ = new QLineEdit(Q(loaded_.modemInit), this);
    modemInit_->setObjectName("modemInit");
    form->addRow(QStringLiteral("모뎀 초기화:"), modemInit_);
    layout->addLayout(form);

    auto* connections = new QFormLayout;
    primary_ = AddConnection("1", loaded_.primary);
    secondary_ = AddConnection("2", loaded_.secondary);
    auto row = [](ConnectionFields fields) {
        auto* pair = new QHBoxLayout;
        pair->addWidget(fields.network);
        pair->addWidget(fields.phone, 1);
        return pair;
    };
    connections->addRow(QStringLiteral("주 접속:"), row(primary_));
    connections->addRow(QStringLiteral("보조접속:"), row(secondary_));
    layout->addLayout(connections);

    status_ = new QLabel(this);
    status_->setObjectName("status");
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("buttons");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ModemSettingsWindow::Confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(find, &QPushButton::clicked, this, &ModemSettingsWindow::FindModem);
}

ModemSettingsWindow::ConnectionFields ModemSettingsWindow::AddConnection(
    const char* name, const ModemConnection& connection) {
    ConnectionFields fields;
    fields.network = ChoiceList(this, (std::string("network") + name).c_str(), kModemNetworks,
                                connection.network);
    fields.phone = new QComboBox(this);
    fields.phone->setObjectName((std::string("phone") + name).c_str());
    // Editable with NoInsert: a typed number is not added to the list, but currentText still
    // returns it, and that is what ConnectionOf reads.
    fields.phone->setEditable(true);
    fields.phone->setInsertPolicy(QComboBox::NoInsert);
    // The offered numbers go in first, then the stored number is shown, even one the network does
    // not offer.
    Refill(fields, static_cast<int>(connection.network));
    fields.phone->setEditText(Q(connection.phone));
    // Connected only after the initial values are set, so opening the window does not replace the
    // stored number. A change of network replaces the number with the first one offered, or
    // empties it for a leased line. For -1, Refill and ChooseNetwork both leave it empty.
    connect(fields.network, &QComboBox::currentIndexChanged, this, [this, fields](int network) {
        Refill(fields, network);
        ModemConnection chosen;
        ChooseNetwork(chosen, static_cast<std::size_t>(network));
        fields.phone->setEditText(Q(chosen.phone));
    });
    return fields;
}

void ModemSettingsWindow::Refill(ConnectionFields fields, int network) {
    fields.phone->clear();
    if (network < 0 || network >= static_cast<int>(kModemNetworks.size())) return;
    for (const std::string& number : NumbersOfNetwork(kModemNetworks[network]))
        fields.phone->addItem(Q(number));
}

ModemConnection ModemSettingsWindow::ConnectionOf(ConnectionFields fields) const {
    ModemConnection connection;
    // No current item (-1) is read as the first choice.
    connection.network = static_cast<std::size_t>(std::max(0, fields.network->currentIndex()));
    connection.phone = Utf8Of(fields.phone->currentText());
    return connection;
}

ModemForm ModemSettingsWindow::Form() const {
    ModemForm form = loaded_;  // keeps the protocol, which the window does not show
    form.port = static_cast<std::size_t>(std::max(0, port_->currentIndex()));
    form.speed = static_cast<std::size_t>(std::max(0, speed_->currentIndex()));
    form.modemInit = Utf8Of(modemInit_->text());
    form.primary = ConnectionOf(primary_);
    form.secondary = ConnectionOf(secondary_);
    return form;
}

void ModemSettingsWindow::Confirm() {
    // A refusal leaves the window open with the values as typed.
    if (SaveModemForm(Form(), settings_, view_)) accept();
}

void ModemSettingsWindow::FindModem() {
    // Busy while the search runs, and closed to clicks: the search lets window messages run
    // between its waits, and a second search or OK must not start inside it. An empty status
    // means it is over, before any message box.
    std::optional<BusyCursor> busy;
    // The optional lets the callback end the busy cursor at the empty status, before the message
    // box. If that never comes, the cursor is restored when the method returns.
    busy.emplace();
    setEnabled(false);
    std::optional<int> found = DetectModem(
        *line_,
        [this, &busy](const std::string& text) {
            status_->setText(Q(text));
            if (!text.empty()) return;
            busy.reset();
            setEnabled(true);
        },
        view_);
    // Port n is list index n - 1, so COM3 is index 2.
    if (found) port_->setCurrentIndex(*found - 1);
}

bool RunModemSettingsWindow(Settings& settings, View& view, QWidget* parent) {
    // No window is opened, and false is answered, when EnsureGuiApplication fails.
    if (!EnsureGuiApplication()) return false;
    ModemSettingsWindow window(settings, view, parent);
    return window.exec() == QDialog::Accepted;
}

}  // namespace keelbox
