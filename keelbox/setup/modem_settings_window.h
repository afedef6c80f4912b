#pragma once
// The modem settings window (CommSetup, and "설정" of the user settings for the modem link):
// port, speed, modem initialisation and the two connections, bound to ModemForm; "모뎀찾기"
// runs the modem detection.

#include <QDialog>
#include <memory>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"
#include "keelbox/setup/modem_detection.h"
#include "keelbox/setup/modem_settings.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace keelbox {

// Runs the window modally; true when it was closed with OK (the values are then written).
bool RunModemSettingsWindow(Settings& settings, View& view, QWidget* parent);

class ModemSettingsWindow : public QDialog {
public:
    // line: where detection looks for the modem; the platform's serial ports when null.
    ModemSettingsWindow(Settings& settings, View& view, QWidget* parent = nullptr,
                        std::unique_ptr<ModemProbeLine> line = nullptr);

    // What OK does: checks and writes, closing only when the values went in.
    void Confirm();
    void FindModem();

    ModemForm Form() const;

private:
    struct ConnectionFields {
        QComboBox* network;
        QComboBox* phone;
    };
    ConnectionFields AddConnection(const char* name, const ModemConnection& connection);
    void Refill(ConnectionFields fields, int network);
    ModemConnection ConnectionOf(ConnectionFields fields) const;

    Settings& settings_;
    View& view_;
    std::unique_ptr<ModemProbeLine> line_;
    ModemForm loaded_;
    QComboBox* port_;
    QComboBox* speed_;
    QLineEdit* modemInit_;
    ConnectionFields primary_{};
    ConnectionFields secondary_{};
    QLabel* status_;
};

}  // namespace keelbox
