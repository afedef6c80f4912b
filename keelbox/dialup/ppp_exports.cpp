/*
 * Carries out the connect and disconnect exports: each takes the entry index from its argument or
 * from the settings, checks the dial-up service, and ends with one message box whose icon follows
 * the result code. Connecting reads the entry's target, prepares the entry and dials it;
 * disconnecting hangs up only when the active connection belongs to the chosen entry.
 */
#include "keelbox/dialup/ppp_exports.h"

#include "keelbox/dialup/dialup_entry.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

// Uses the information icon only for kPppDone and the stop icon for every other code, then returns
// the code so callers can return this call directly.
int Say(CallContext& context, std::string_view text, int result) {
    context.view.ShowMessageBox(std::string(text),
                                result == kPppDone ? MessageIcon::Information : MessageIcon::Stop);
    return result;
}

}  // namespace

std::int64_t PppEntryIndex(const Settings& settings, int index) {
    return index < 0 ? settings.Integer(kComm, "PPP-SCRIPT", 0) : index;
}

int ConnectPpp(CallContext& context, int index, DialupLink& link) {
    const std::int64_t n = PppEntryIndex(context.settings, index);
    if (!link.ServicePresent()) return Say(context, link.MissingServiceText(), kPppServiceMissing);
    // An index without an entry is settings that are not complete, like an empty number.
    const auto entry = DialupEntryFor(n);
    if (!entry) return Say(context, kPppSettingsMissing, kPppSettingsIncomplete);
    const DialupTarget target = ReadDialupTarget(context.settings, *entry, n);
    // The user, the password and the number without prefix must all be set before anything touches
    // the entry.
    if (target.user.empty() || target.password.empty() || target.plainNumber.empty())
        return Say(context, kPppSettingsMissing, kPppSettingsIncomplete);
    // A failed preparation shows itself in the dial that follows.
    (void)link.PrepareEntry(target.device, entry->name, target.number, target.scriptPath);
    if (!link.Dial(entry->name, target.user, target.password, target.number))
        return Say(context, link.LastError(), kPppDialFailed);
    return Say(context, kPppConnected, kPppDone);
}

int DisconnectPpp(CallContext& context, int index, DialupLink& link) {
    const std::int64_t n = PppEntryIndex(context.settings, index);
    if (!link.ServicePresent()) return Say(context, link.MissingServiceText(), kPppServiceMissing);
    const auto active = link.ActiveConnection();
    // Having no active connection counts as done; an active connection of another entry, or an
    // index with no entry, returns kPppDialFailed.
    if (!active) return Say(context, kNoPppConnection, kPppDone);
    const auto entry = DialupEntryFor(n);
    if (!entry || *active != entry->name) return Say(context, kNoPppConnection, kPppDialFailed);
    link.HangUpEntry(entry->name);
    return Say(context, kPppDisconnected, kPppDone);
}

}  // namespace keelbox
