#pragma once
// The network settings window ("인터넷접속 환경설정"), bound to the form of network_settings.h.

#include <QDialog>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"
#include "keelbox/setup/network_settings.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace keelbox {

class NetworkSettingsWindow : public QDialog {
public:
    NetworkSettingsWindow(Settings& settings, View& view, QWidget* parent = nullptr);

    QComboBox* HostList() const { return host_; }
    QLineEdit* AddressField() const { return address_; }
    QLineEdit* PortField() const { return port_; }
    QLineEdit* TimeoutField() const { return timeout_; }
    QPushButton* DefaultsButton() const { return defaults_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

private:
    void Show(const HostForm& form);
    HostForm Taken() const;

    Settings& settings_;
    View& view_;
    QComboBox* host_;
    QLineEdit* address_;
    QLineEdit* port_;
    QLineEdit* timeout_;
    QLineEdit *lowSpeedLimit_, *lowSpeedTime_;
    QPushButton* defaults_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Runs the window modally; true when it closed with OK (the values are then written).
bool RunNetworkSettingsWindow(Settings& settings, View& view, QWidget* parent);

}  // namespace keelbox
