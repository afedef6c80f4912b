/*
 * Probes serial ports 1 to 9 through a ModemProbeLine, reporting each step through the status
 * callback and the result in a message box. SerialProbeLine carries the probe onto a platform
 * serial port.
 */
#include "keelbox/setup/modem_detection.h"

#include "platform/serial/port_names.h"

namespace keelbox {
namespace {

constexpr std::chrono::milliseconds kSettle{200};
constexpr std::chrono::milliseconds kAnswerWait{3000};
constexpr int kLastPort = 9;

}  // namespace

std::string PortSearchingText(int port) {
    return "COM" + std::to_string(port) + " 찾기중...";
}

std::string ModemFoundText(int port) {
    return "COM" + std::to_string(port) + " 에서 모뎀을 찾았습니다.";
}

std::optional<int> DetectModem(ModemProbeLine& line, const StatusText& status, View& view) {
    // Closed first so that a port left open is not held during the search.
    line.Close();
    status(std::string(kModemSearching));
    for (int port = 1; port <= kLastPort; ++port) {
        line.Pause(kSettle);
        status(PortSearchingText(port));
        if (!line.Open(port)) continue;
        line.Pause(kSettle);
        const bool found = line.AnswersOk();
        // Closed before reporting, so the found port is free again for whoever dials next.
        line.Close();
        if (found) {
            status({});
            view.ShowMessageBox(ModemFoundText(port), MessageIcon::Information);
            return port;
        }
    }
    // The status goes first so that the window is idle again while the user reads the box.
    status({});
    view.ShowMessageBox(std::string(kModemNotFound), MessageIcon::Information);
    return std::nullopt;
}

bool SerialProbeLine::Open(int number) {
    port_.SetSeparator('@');
    return port_.Open(platform::serial::DeviceOfPort(number), "9600,n,8,1");
}

bool SerialProbeLine::AnswersOk() {
    port_.ClearInput();
    if (!port_.Write("AT\r")) return false;
    return port_.Wait("OK@", kAnswerWait, pump_) == 0;
}

}  // namespace keelbox
