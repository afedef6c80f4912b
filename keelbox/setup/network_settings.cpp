/*
 * Keeps the network window's values in the registry's comm section. Loading picks an entry,
 * turning any number outside the host list into entry 0, and fills each field from its stored text
 * or, when that is empty, the same entry's factory text. "기본값" rewrites only the factory texts and
 * returns them as a form. Saving stops at the first failing field and otherwise writes the entry
 * and its values, converting between UTF-8 and CP949 on the way in and out.
 */
#include "keelbox/setup/network_settings.h"

#include "platform/text/cp949.h"

namespace keelbox {
namespace {

// Any number that names no host entry, such as the -1 read when "HOST-NAME" is missing, becomes 0,
// so the result can index both kHostEntryNames and kFactoryHostPorts.
std::int64_t EntryOrFirst(std::int64_t entry) {
    return HostEntryName(entry) ? entry : 0;
}

std::string CommText(const Settings& settings, std::string_view name, std::int64_t entry) {
    return platform::text::FromCp949(settings.Text(kComm, NumberedName(name, entry)));
}

// The stored value, or the factory value when the stored one is empty.
std::string StoredOrFactory(const Settings& settings, std::string_view name,
                            std::string_view factoryName, std::int64_t entry) {
    std::string value = CommText(settings, name, entry);
    return value.empty() ? CommText(settings, factoryName, entry) : value;
}

void Write(Settings& settings, std::string_view name, std::int64_t entry, std::string_view utf8) {
    // A failed write is not reported: the window closes as if it went in.
    (void)settings.WriteText(kComm, NumberedName(name, entry), platform::text::ToCp949(utf8));
}

// Digits only, and few enough to be a number.
bool WholeNumber(const std::string& text) {
    // The length cap keeps std::stoll in SaveNetworkForm within range, since seven digits is at
    // most 9999999; an empty text also fails, so a cleared field is refused rather than read as 0.
    if (text.empty() || text.size() > std::size_t(kLowSpeedLimitDigits)) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::optional<std::string_view> HostEntryName(std::int64_t n) {
    if (n < 0 || n >= static_cast<std::int64_t>(kHostEntryNames.size())) return std::nullopt;
    return kHostEntryNames[static_cast<std::size_t>(n)];
}

HostForm LoadHostEntry(const Settings& settings, std::int64_t entry) {
    HostForm form;
    form.entry = EntryOrFirst(entry);
    form.address = StoredOrFactory(settings, "HOST-IP", "HOST-IPDEF", form.entry);
    form.port = StoredOrFactory(settings, "HOST-PORT", "HOST-PORTDEF", form.entry);
    form.timeout = StoredOrFactory(settings, "HOST-TIMEOUT", "HOST-TIMEOUTDEF", form.entry);
    // Both the stored and factory time-outs can be empty; "120" then fills the field, while an
    // empty address or port stays empty for OK to refuse.
    if (form.timeout.empty()) form.timeout = kFallbackHostTimeout;
    // The lowest-speed pair is shared by all entries, so it comes from ReadComm and not from the
    // entry-numbered names.
    const CommSettings comm = settings.ReadComm();
    form.lowSpeedLimit = std::to_string(comm.lowSpeedLimit);
    form.lowSpeedTime = std::to_string(comm.lowSpeedTime);
    return form;
}

HostForm LoadNetworkForm(const Settings& settings) {
    return LoadHostEntry(settings, settings.Integer(kComm, "HOST-NAME", -1));
}

HostForm RestoreFactoryHost(Settings& settings, std::int64_t entry) {
    entry = EntryOrFirst(entry);
    // These are written at the click, before OK, and only under the factory names; the entry's own
    // stored values remain and still win at the next load until OK writes the shown ones over
    // them.
    Write(settings, "HOST-IPDEF", entry, kFactoryHostAddress);
    Write(settings, "HOST-PORTDEF", entry, kFactoryHostPorts[static_cast<std::size_t>(entry)]);
    Write(settings, "HOST-TIMEOUTDEF", entry, kFactoryHostTimeout);
    HostForm form;
    form.entry = entry;
    form.address = kFactoryHostAddress;
    form.port = kFactoryHostPorts[static_cast<std::size_t>(entry)];
    form.timeout = kFactoryHostTimeout;
    return form;
}

bool SaveNetworkForm(const HostForm& form, Settings& settings, View& view) {
    std::string_view refusal;
    // Only the first failing check is reported: with both the port and the address empty, the
    // message asks for the port.
    if (form.port.empty())
        refusal = kNoHostPort;
    else if (form.timeout.empty())
        refusal = kNoHostTimeout;
    else if (form.address.empty())
        refusal = kNoHostAddress;
    else if (!WholeNumber(form.lowSpeedLimit) || !WholeNumber(form.lowSpeedTime))
        refusal = kNoLowSpeed;
    if (!refusal.empty()) {
        view.ShowMessageBox(std::string(refusal), MessageIcon::Information);
        return false;
    }
    // The entry is clamped the same way as at loading, so an out-of-range form.entry is saved as
    // entry 0.
    const std::int64_t entry = EntryOrFirst(form.entry);
    (void)settings.WriteInteger(kComm, "HOST-NAME", entry);
    Write(settings, "HOST-IP", entry, form.address);
    Write(settings, "HOST-PORT", entry, form.port);
    Write(settings, "HOST-TIMEOUT", entry, form.timeout);
    (void)settings.WriteInteger(kComm, "LOW-SPEED-LIMIT", std::stoll(form.lowSpeedLimit));
    (void)settings.WriteInteger(kComm, "LOW-SPEED-TIME", std::stoll(form.lowSpeedTime));
    return true;
}

}  // namespace keelbox
