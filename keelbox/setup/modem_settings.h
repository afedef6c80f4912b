#pragma once
// The modem window's values without the window: the choices it offers, what it reads from
// "COMM" at opening and what OK checks and writes. Texts here are UTF-8; the registry's CP949
// form is handled at reading and writing.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/frame/settings.h"
#include "keelbox/frame/view.h"

namespace keelbox {

inline constexpr std::string_view kModemSettingsCaption = "모뎀접속 환경설정";
inline constexpr std::string_view kNoPhoneNumber = "접속할 전화번호를 선택하십시요!!";

inline constexpr std::array<std::string_view, 9> kModemPorts = {
    "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9"};
inline constexpr std::array<std::string_view, 8> kModemSpeeds = {
    "2400", "4800", "9600", "14400", "19200", "28800", "38400", "57600"};
// The networks a connection goes through, in the order the lists offer them.
inline constexpr std::array<std::string_view, 4> kModemNetworks = {"<16009001>", "<16009008>",
                                                                   "<고속망>", "<전용선>"};

// The numbers offered for a network (none for a leased line, where the user types one).
std::vector<std::string> NumbersOfNetwork(std::string_view network);

// One connection: the network (an index into kModemNetworks) and the number to dial.
struct ModemConnection {
    std::size_t network = 0;
    std::string phone;
};

struct ModemForm {
    std::size_t port = 0;   // index into kModemPorts
    std::size_t speed = 2;  // index into kModemSpeeds ("9600")
    std::string modemInit = "at&c1x3m3l3";
    std::string protocol = "Zmodem";  // "Zmodem" or "Kermit"; not shown
    ModemConnection primary;
    ModemConnection secondary;
};

// Choosing another network: the number becomes the first one the network offers.
void ChooseNetwork(ModemConnection& connection, std::size_t network);

// The form as the window opens it: stored values, or the defaults for missing ones; a stored
// port, speed or network that is not offered leaves the first (for the speed, the default).
// The protocol, which the window does not show, is kept as stored.
ModemForm LoadModemForm(const Settings& settings);

// OK: refuses (with its message, nothing written) while either number is empty; otherwise
// writes the modem's eight values and answers true.
bool SaveModemForm(const ModemForm& form, Settings& settings, View& view);

}  // namespace keelbox
