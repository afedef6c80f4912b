/*
 * Reads, checks and writes the dial-up settings in the communication section, keeping texts CP949
 * in storage and UTF-8 in the forms. Entries 0 and 1 each keep their own user, password, number
 * and host ID under NumberedName of a base name and the entry. PPP-SCRIPT and HOST-NAME record
 * which entry and which host are current. Loading fills gaps with per-entry defaults, scrambling
 * the default user and password through EncodePppText. Saving first refuses missing values with a
 * message box.
 */
#include "keelbox/setup/dialup_settings.h"

#include <algorithm>

#include "keelbox/frame/stored_password.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

constexpr std::string_view kDefaultNumber = "16009001";

struct EntryDefaults {
    std::string_view id;
    std::string_view password;
};

// Entry 0 has its own default user and password, and every other entry gets the second pair.
EntryDefaults DefaultsOf(std::int64_t entry) {
    return entry == 0 ? EntryDefaults{"pumo", "mapletan"} : EntryDefaults{"zaru", "zaru"};
}

// Any index but 1 counts as 0, so a missing, negative or too large stored value such as 5 falls
// back to the first entry.
std::int64_t KnownEntry(std::int64_t index) {
    return index == 1 ? 1 : 0;
}

std::string CommText(const Settings& settings, std::string_view name) {
    return platform::text::FromCp949(settings.Text(kComm, name));
}

// The result of the write is discarded, so a failed write is not reported to the caller.
void Write(Settings& settings, std::string_view name, std::string_view utf8) {
    (void)settings.WriteText(kComm, name, platform::text::ToCp949(utf8));
}

// The stored form of a user or password: kept as stored while it holds a value, else the
// entry's default scrambled afresh.
std::optional<std::string> StoredOrDefault(const std::string& stored, std::string_view fallback,
                                           RandomSource& random) {
    // A stored value is kept untouched only when it decodes to a non-empty text. An undecodable or
    // empty one is replaced by the fallback scrambled with fresh random bytes, and that scrambling
    // can itself fail.
    if (auto plain = DecodePppText(stored); plain && !plain->empty()) return stored;
    return EncodePppText(fallback, random);
}

}  // namespace

bool DialupSettingsUsable(DialupDevices& devices, View& view) {
    if (!devices.ServicePresent()) {
        const std::string missing = devices.MissingService();
        view.ShowMessageBox(
            std::string(kDialupServiceNotSetUp) + (missing.empty() ? "" : "\n\n" + missing),
            MessageIcon::Information);
        return false;
    }
    if (devices.ModemDevices().empty()) {
        view.ShowMessageBox(std::string(kNoModemInstalled), MessageIcon::Information);
        return false;
    }
    return true;
}

std::optional<DialupForm> LoadDialupEntry(const Settings& settings, std::int64_t entry,
                                          RandomSource& random) {
    DialupForm form;
    form.entry = KnownEntry(entry);
    const EntryDefaults defaults = DefaultsOf(form.entry);
    auto id = StoredOrDefault(CommText(settings, NumberedName("PPP-ID", form.entry)), defaults.id,
                              random);
    auto password = StoredOrDefault(CommText(settings, NumberedName("PPP-PWD", form.entry)),
                                    defaults.password, random);
    // If either default could not be scrambled, the whole entry is given up, so the caller gets
    // nothing rather than a half-filled form.
    if (!id || !password) return std::nullopt;
    form.id = *id;
    form.password = *password;
    form.number = CommText(settings, NumberedName("PPP-NUM", form.entry));
    if (form.number.empty()) form.number = kDefaultNumber;
    form.hostId = CommText(settings, NumberedName("PPP-HOSTID", form.entry));
    return form;
}

std::optional<DialupForm> LoadDialupForm(const Settings& settings, RandomSource& random) {
    // The host is set only here and in ReloadDialupHost; LoadDialupEntry leaves it at 0.
    auto form = LoadDialupEntry(settings, settings.Integer(kComm, "PPP-SCRIPT", 0), random);
    if (form) form->hostName = KnownEntry(settings.Integer(kComm, "HOST-NAME", 0));
    return form;
}

void ReloadDialupHost(DialupForm& form, const Settings& settings) {
    form.hostName = KnownEntry(settings.Integer(kComm, "HOST-NAME", 0));
    form.hostId = CommText(settings, NumberedName("PPP-HOSTID", form.hostName));
}

bool SaveDialupForm(const DialupForm& form, Settings& settings, View& view) {
    std::string_view refusal;
    if (form.id.empty())
        refusal = kNoDialupId;
    else if (form.password.empty())
        refusal = kNoDialupPassword;
    else if (form.number.empty())
        refusal = kNoDialupNumber;
    if (!refusal.empty()) {
        view.ShowMessageBox(std::string(refusal), MessageIcon::Information);
        return false;
    }
    // The entry is normalized the same way as on load, so its four values land under suffix 0 or 1
    // and match what LoadDialupEntry reads.
    const std::int64_t n = KnownEntry(form.entry);
    (void)settings.WriteInteger(kComm, "PPP-SCRIPT", n);
    (void)settings.WriteInteger(kComm, "HOST-NAME", KnownEntry(form.hostName));
    Write(settings, NumberedName("PPP-ID", n), form.id);
    Write(settings, NumberedName("PPP-PWD", n), form.password);
    Write(settings, NumberedName("PPP-NUM", n), form.number);
    Write(settings, NumberedName("PPP-HOSTID", n), form.hostId);
    return true;
}

DialupDeviceForm LoadDialupDeviceForm(const Settings& settings, std::vector<std::string> devices) {
    DialupDeviceForm form;
    form.devices = std::move(devices);
    const std::string stored = CommText(settings, "MODEM-DEVICE");
    // A stored device that is no longer offered falls back to the first device; with no devices at
    // all, chosen stays empty and saving refuses.
    auto at = std::find(form.devices.begin(), form.devices.end(), stored);
    if (at != form.devices.end())
        form.chosen = static_cast<std::size_t>(at - form.devices.begin());
    else if (!form.devices.empty())
        form.chosen = 0;
    form.extNumber = platform::text::FromCp949(settings.Text(kComm, "MODEM-EXTNUM", "9"));
    form.extUse = settings.Flag(kComm, "MODEM-EXTUSE");
    return form;
}

bool SaveDialupDeviceForm(const DialupDeviceForm& form, Settings& settings, View& view) {
    if (!form.chosen || *form.chosen >= form.devices.size()) {
        view.ShowMessageBox(std::string(kNoDeviceChosen), MessageIcon::Information);
        return false;
    }
    Write(settings, "MODEM-DEVICE", form.devices[*form.chosen]);
    // The prefix is stored as an empty text while unused, whatever the field holds.
    Write(settings, "MODEM-EXTNUM", form.extUse ? form.extNumber : std::string());
    (void)settings.WriteInteger(kComm, "MODEM-EXTUSE", form.extUse ? 1 : 0);
    return true;
}

}  // namespace keelbox
