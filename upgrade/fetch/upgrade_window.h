#pragma once
// The modal upgrade window: a thin adapter that drives the engine with an event-driven socket
// and a one-second timer, and shows its progress and status lines.

#include <QDialog>
#include <memory>
#include <string>

#include "upgrade/fetch/upgrade_engine.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTcpSocket;
class QTimer;
class QTreeWidget;

namespace patchline {

class UpgradeWindow : public QDialog {
    Q_OBJECT

public:
    UpgradeWindow(UpgradeEngine& engine, QString host, QWidget* parent = nullptr);
    ~UpgradeWindow() override;

    // Closing the window (Esc, the title bar) while the conversation runs is the cancel button.
    void reject() override;

private:
    void StartConversation();
    void Connect(std::uint16_t port);
    void OnSocketError();
    void OnReadyRead();
    void OnDisconnected();
    void OnCancelClicked();
    void AddStatusLine(const std::string& line);
    // Carries out what the engine asks for after each event.
    void Pump();
    void Finish();

    UpgradeEngine& engine_;
    QString host_;
    QTcpSocket* socket_;
    QTimer* timer_;
    QPushButton* cancel_;
    QProgressBar* progress_;
    QLabel* status_;
    QTreeWidget* list_;
    bool finishing_ = false;
};

// Shows a message of the library: a box with an OK button, or with WARDBANK_AUTOQUIT_MS set
// (an unattended run) a line on the standard error stream.
void ShowLibraryMessage(QWidget* parent, const QString& text);

// One whole run of an export: reads the registry, shows the window until the conversation
// ends, writes Upgrade.Log and Upgrade.ini and returns the result code.
int RunUpgrade(bool checkOnly, const std::string& productCode, const std::string& userId);

}  // namespace patchline
