#pragma once
// The choices a modem call makes before its script runs: the script file for the operation
// and the network, and the device and framing of the configured port.

#include <filesystem>
#include <optional>
#include <string>

#include "keelbox/flows/operation.h"
#include "keelbox/frame/settings.h"
#include "platform/serial/file_transfer.h"

namespace keelbox {

// Which run of a call the script is for: the primary network on the first number, or the
// secondary network once the first number was given up.
enum class ModemNetwork { Primary, Secondary };

// The script file name ("SEND_LEA.SCR") of the operation on the network value (CP949, as
// stored); empty when the value matches no network, and for the receipt-list kinds, which
// have no modem script. `filesPrepared` tells a send-and-receive with files from one with
// nothing to send.
std::string ModemScriptName(OpKind kind, ModemNetwork network, const std::string& networkValue,
                            bool filesPrepared);

// The script path: the folder with the name appended; the folder itself for an empty name.
// A name present in another letter case is found.
std::filesystem::path ModemScriptPath(const std::filesystem::path& folder, const std::string& name);

// What the user is told when a file transfer cannot start: which program and package are
// missing, or the serial layer's reason.
std::string TransferRefusalText(platform::serial::Protocol protocol, bool sending, int state,
                                const std::string& reason);
// Why a running file transfer was ended: nothing moved for the limits' silence, or the file
// moved below their lowest speed.
std::string TransferStallText(int state, const platform::serial::TransferLimits& limits);

// The device of the configured port ("COM1" to "COM9") and its framing text ("9600,n,8,1");
// nothing when the port name does not name one.
struct ModemPort {
    std::string device;
    std::string framing;
};
std::optional<ModemPort> ModemPortOf(const ModemSettings& modem);

}  // namespace keelbox
