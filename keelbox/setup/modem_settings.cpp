/*
 * Reads and writes the modem window's values in the "COMM" section, converting between UTF-8 and
 * the registry's CP949 text. Ports, speeds and networks are stored as their text and held as
 * indexes into the offered arrays, matched without regard to ASCII case. Phone numbers and the
 * init string pass through as plain text.
 */
#include "keelbox/setup/modem_settings.h"

#include <algorithm>
#include <cctype>

#include "platform/text/cp949.h"

namespace keelbox {
namespace {

// Used when the key is missing. This text matches none of the offered networks, so a missing
// connection also falls to the first network.
constexpr std::string_view kDefaultConnect = "16009001망";
constexpr std::string_view kDefaultPhone = "9,16009001";

bool SameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The stored value among the offered ones, without regard to case: the link reads "com3" as
// port 3 too, and choosing another port for it would change where the modem is dialed.
template <std::size_t N>
std::size_t IndexOf(const std::array<std::string_view, N>& choices, std::string_view value,
                    std::size_t otherwise) {
    auto at = std::find_if(choices.begin(), choices.end(),
                           [value](std::string_view choice) { return SameText(choice, value); });
    return at == choices.end() ? otherwise : static_cast<std::size_t>(at - choices.begin());
}

// The default is converted to CP949 too, so a missing key comes back as the default after the
// round trip.
std::string CommText(const Settings& settings, std::string_view name, std::string_view missing) {
    return platform::text::FromCp949(settings.Text(kComm, name, platform::text::ToCp949(missing)));
}

ModemConnection LoadConnection(const Settings& settings, std::string_view connectName,
                               std::string_view phoneName) {
    ModemConnection connection;
    connection.network =
        IndexOf(kModemNetworks, CommText(settings, connectName, kDefaultConnect), 0);
    // The number is kept as stored, even when the network does not offer it.
    connection.phone = CommText(settings, phoneName, kDefaultPhone);
    return connection;
}

void Write(Settings& settings, std::string_view name, std::string_view utf8) {
    // A failed write is not reported: the window closes as if it went in.
    (void)settings.WriteText(kComm, name, platform::text::ToCp949(utf8));
}

}  // namespace

std::vector<std::string> NumbersOfNetwork(std::string_view network) {
    // Only exact matches count: "<전용선>" and any other text get no numbers.
    if (network == "<16009001>") return {"16009001", "9,16009001"};
    if (network == "<16009008>") return {"16009008", "9,16009008"};
    if (network == "<고속망>") return {"5550100", "9,5550100"};
    return {};
}

void ChooseNetwork(ModemConnection& connection, std::size_t network) {
    // An index past the list, such as a combo box's -1 cast to size_t, changes nothing.
    if (network >= kModemNetworks.size()) return;
    connection.network = network;
    std::vector<std::string> numbers = NumbersOfNetwork(kModemNetworks[network]);
    // A leased line leaves the number empty for the user to type.
    connection.phone = numbers.empty() ? std::string() : numbers.front();
}

ModemForm LoadModemForm(const Settings& settings) {
    ModemForm form;
    // Example: a stored "com3" finds "COM3" at index 2, while "COM12" matches nothing and leaves
    // port 0. An unknown speed keeps index 2.
    form.port = IndexOf(kModemPorts, CommText(settings, "PORT", "COM1"), 0);
    form.speed = IndexOf(kModemSpeeds, CommText(settings, "SPEED", "9600"), form.speed);
    form.modemInit = CommText(settings, "MODEMINIT", "at&c1x3m3l3");
    // Not shown, so written back as it was: the link reads it without regard to case.
    form.protocol = CommText(settings, "PROTOCOL", "Zmodem");
    form.primary = LoadConnection(settings, "CONNECT1", "PHONE1");
    form.secondary = LoadConnection(settings, "CONNECT2", "PHONE2");
    return form;
}

bool SaveModemForm(const ModemForm& form, Settings& settings, View& view) {
    if (form.primary.phone.empty() || form.secondary.phone.empty()) {
        view.ShowMessageBox(std::string(kNoPhoneNumber), MessageIcon::Information);
        return false;
    }
    // at throws std::out_of_range for an index past its array, so such a value is never written.
    Write(settings, "PORT", kModemPorts.at(form.port));
    Write(settings, "PROTOCOL", form.protocol);
    Write(settings, "SPEED", kModemSpeeds.at(form.speed));
    Write(settings, "MODEMINIT", form.modemInit);
    Write(settings, "CONNECT1", kModemNetworks.at(form.primary.network));
    Write(settings, "PHONE1", form.primary.phone);
    Write(settings, "CONNECT2", kModemNetworks.at(form.secondary.network));
    Write(settings, "PHONE2", form.secondary.phone);
    return true;
}

}  // namespace keelbox
