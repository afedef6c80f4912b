#pragma once
// The dial-up settings window ("PPP접속 환경설정") and the dial-up device window ("사용자
// 통신환경설정") it opens with "모뎀셋팅", bound to the forms of dialup_settings.h.

#include <QDialog>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"
#include "keelbox/setup/dialup_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace keelbox {

// Runs the dial-up settings window modally over the machine's dial-up service; true when it
// closed with OK (the values are then written).
bool RunDialupSettingsWindow(Settings& settings, View& view, QWidget* parent);

class DialupSettingsWindow : public QDialog {
public:
    DialupSettingsWindow(Settings& settings, View& view, DialupDevices& devices,
                         QWidget* parent = nullptr);

    void Confirm();
    // The form as last taken from the fields (at opening, entry changes, "설정" and OK).
    DialupForm Form() const { return form_; }

private:
    void Show();
    void Take();
    void ChooseEntry(int entry);
    void OpenDeviceWindow();
    void OpenNetworkWindow();

    Settings& settings_;
    View& view_;
    DialupDevices& devices_;
    DialupForm form_;
    QComboBox* entry_;
    QLineEdit* number_;
    QComboBox* host_;
    QPushButton* ok_;
};

class DialupDeviceWindow : public QDialog {
public:
    DialupDeviceWindow(Settings& settings, View& view, std::vector<std::string> devices,
                       QWidget* parent = nullptr);

    void Confirm();

private:
    Settings& settings_;
    View& view_;
    DialupDeviceForm form_;
    QComboBox* device_;
    QLineEdit* extNumber_;
    QCheckBox* extUse_;
    QPushButton* ok_;
};

}  // namespace keelbox
