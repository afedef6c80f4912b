#pragma once
// A program folder to try the whole system with on one machine: the client's tables with one
// institution, two ready batches of households and an import layout, a household file to
// import, and the communication configuration of that folder pointing at a sandbox EDI host
// on loopback.

#include <QString>

namespace wbdemo {

struct DemoSetup {
    QString programFolder;  // made when missing; with or without its trailing separator
    QString database;       // the delivered, empty database to start from
    int hostPort = 0;
    // The link the library uses: 0 straight to the host, 2 the modem (the sandbox modem's
    // pseudo-terminal behind the port link COM1).
    int comType = 0;
    QString loginId = QStringLiteral("APT0001");
    QString password = QStringLiteral("secret1");
};

// Writes the configuration and the sample modem scripts every time (the host's port changes
// from run to run) and the tables only when the folder has no database yet. False with a
// reason on failure.
bool PrepareDemoFolder(const DemoSetup& setup, QString* failure);

// The household file of the demo folder, to try the import with: fixed-length CP949 records
// of kDemoRecordLength bytes (line break included), written when the folder has none.
inline constexpr const char* kDemoHouseholdFile = "households.txt";
inline constexpr int kDemoRecordLength = 72;
// The import layout of that file, kept in the demo folder's tables.
inline QString DemoLayoutName() {
    return QStringLiteral("관리비 샘플");
}
// The number of households in it; every one passes the checks of a batch and of a group.
inline constexpr int kDemoHouseholds = 6;

// The modem link of the demo folder, for trying it against the sandbox modem: both networks
// are the one whose scripts (SEND_HII.SCR, RECV_HII.SCR, ...) the folder holds, so the second
// number runs the same script as the first.
inline QString DemoModemNetwork() {
    return QStringLiteral("<고속망>");
}
inline constexpr const char* kDemoFirstNumber = "01900";
inline constexpr const char* kDemoSecondNumber = "01901";

// The households of the two demo batches: the bank's rules may refuse some accounts.
inline QString DemoRefusedAccount() {
    return QStringLiteral("35100000000004");
}

}  // namespace wbdemo
