#pragma once
// Finding the modem from the modem window: ports 1 to 9 in turn are opened at 9600 baud and
// asked "AT"; the first that answers "OK" within three seconds is the modem's.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "keelbox/frame/view.h"
#include "platform/serial/serial_port.h"

namespace keelbox {

inline constexpr std::string_view kModemSearching = "모뎀 찾기중...";
inline constexpr std::string_view kModemNotFound = "모뎀을 찾을수 없습니다.";
std::string PortSearchingText(int port);  // "COM%d 찾기중..."
std::string ModemFoundText(int port);     // "COM%d 에서 모뎀을 찾았습니다."

// The line a detection asks; the serial port in the window, a script in tests.
class ModemProbeLine {
public:
    virtual ~ModemProbeLine() = default;
    // Opens port `number` (1 to 9) with "9600,n,8,1"; a port already open is closed first.
    virtual bool Open(int number) = 0;
    // Writes "AT\r" and waits up to three seconds for "OK".
    virtual bool AnswersOk() = 0;
    virtual void Close() = 0;
    // Lets the time pass while the window stays responsive.
    virtual void Pause(std::chrono::milliseconds duration) = 0;
};

// The modem window's status text ("" clears it).
using StatusText = std::function<void(const std::string&)>;

// Tries ports 1 to 9 and tells the user what it found; the number of the modem's port, or
// nothing.
std::optional<int> DetectModem(ModemProbeLine& line, const StatusText& status, View& view);

// The ports of the platform: port i is platform::serial::DeviceOfPort(i).
class SerialProbeLine final : public ModemProbeLine {
public:
    explicit SerialProbeLine(platform::serial::Pump pump = {}) : pump_(std::move(pump)) {}

    bool Open(int number) override;
    bool AnswersOk() override;
    void Close() override { port_.Close(); }
    void Pause(std::chrono::milliseconds duration) override { port_.Pause(duration, pump_); }

private:
    platform::serial::SerialPort port_;
    platform::serial::Pump pump_;
};

}  // namespace keelbox
