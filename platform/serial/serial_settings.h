#pragma once
// The text that describes a serial line's framing, "speed,parity,data bits,stop bits" such as
// "9600,n,8,1", read into the values the port applies with termios.

#include <optional>
#include <string_view>

namespace platform::serial {

struct SerialSettings {
    enum class Parity { None, Even, Odd, Mark, Space };
    int speed = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;

    bool operator==(const SerialSettings&) const = default;
};

// Nothing when the text is not four fields, the speed is not one a terminal line offers, the
// parity letter is not one of n, e, o, m, s (either case), the data bits are not 5 to 8 or the
// stop bits are not 1 or 2. Blanks around a field are allowed.
std::optional<SerialSettings> ParseSerialSettings(std::string_view text);

}  // namespace platform::serial
