/*
 * Gathers what dialing one entry needs from the settings: the PPP record at index, the modem
 * record and the script folder. Device and numbers are converted from CP949 to UTF-8; user and
 * password are copied as stored.
 */
#include "keelbox/dialup/dialup_entry.h"

#include "keelbox/frame/file_io.h"
#include "platform/text/cp949.h"

namespace keelbox {

DialupTarget ReadDialupTarget(const Settings& settings, const DialupEntry& entry,
                              std::int64_t index) {
    using platform::text::FromCp949;
    const PppEntry ppp = settings.ReadPpp(index);
    const ModemSettings modem = settings.ReadComm().modem;
    const std::string scriptDir = settings.Text(kUserInfo, "SCRIPTDIR");
    DialupTarget target;
    target.device = FromCp949(modem.device);
    target.plainNumber = FromCp949(ppp.number);
    target.number = NumberWithPrefix(modem.extUse, FromCp949(modem.extNumber), target.plainNumber);
    target.user = ppp.id;
    target.password = ppp.pwd;
    // Without a script folder, scriptPath stays empty.
    if (!scriptDir.empty())
        target.scriptPath = (PathFromCp949(scriptDir) / entry.scriptFile).string();
    return target;
}

}  // namespace keelbox
