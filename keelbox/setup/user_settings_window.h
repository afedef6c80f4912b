#pragma once
// The user-settings window behind EnvSetup, bound to the form of user_settings.h. Its "설정"
// button opens the window of the chosen link; "검색" opens the folder picker.

#include <QDialog>
#include <array>
#include <functional>
#include <optional>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"
#include "keelbox/setup/user_settings.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace keelbox {

// Asks the user for a folder, starting at the current one (UTF-8); nothing when cancelled. It
// leaves the process's working folder as it found it.
using FolderPicker =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& current)>;

// The platform's own folder chooser.
std::optional<std::string> ChooseFolder(QWidget* parent, const std::string& current);

class UserSettingsWindow : public QDialog {
public:
    UserSettingsWindow(Settings& settings, View& view, FolderPicker picker = ChooseFolder,
                       QWidget* parent = nullptr);

    QRadioButton* LinkChoice(LinkKind link) const { return links_[static_cast<int>(link)]; }
    QPushButton* LinkSetupButton() const { return linkSetup_; }
    QLabel* SummaryLine() const { return summary_; }
    QPushButton* HeaderSetupButton() const { return headerSetup_; }
    QCheckBox* MouseFixBox() const { return mouseFix_; }
    QCheckBox* TryModemBox() const { return tryModem_; }
    QPushButton* OkButton() const { return ok_; }
    QPushButton* CancelButton() const { return cancel_; }

    void accept() override;

private:
    QWidget* BuildAccount();
    QWidget* BuildLink();
    QWidget* BuildFolders();
    QWidget* BuildChecks();
    QCheckBox* Check(QWidget* parent, const char* name, const QString& text,
                     bool UserForm::*member);
    LinkKind ChosenLink() const;
    void OpenLinkWindow();
    void UpdateRules();

    Settings& settings_;
    View& view_;
    FolderPicker picker_;
    UserForm form_;
    QLineEdit* loginId_;
    QLineEdit* password_;
    QButtonGroup* linkGroup_;
    std::array<QRadioButton*, 3> links_{};
    QPushButton* linkSetup_;
    QLabel* summary_;
    std::array<QLineEdit*, 4> folders_{};
    QCheckBox* headerCheck_;
    QPushButton* headerSetup_;
    QCheckBox* wndTop_;
    QCheckBox* mouseFix_;
    QCheckBox* tryModem_;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// Runs the window modally; true when it closed with OK (the values are then written).
bool RunUserSettingsWindow(Settings& settings, View& view, QWidget* parent,
                           FolderPicker picker = ChooseFolder);

}  // namespace keelbox
