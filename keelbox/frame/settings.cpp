/*
 * Maps the registry store to typed settings. SectionPath builds each section's key path under the
 * root. Readers open that key without creating it and fall back to a default when the key or the
 * value is absent, while writers create the key when needed. Text is converted between the store's
 * UTF-8 and CP949 in both directions, but the scrambled password and binary values skip that
 * conversion. Numbered host, dial-up and header entries are found by appending an index to a value
 * name.
 */
#include "keelbox/frame/settings.h"

#include <algorithm>

#include "keelbox/frame/stored_password.h"
#include "platform/text/cp949.h"

namespace keelbox {

// For example, root "R" and "COMM" give "Software\R\Keelbox\COMM".
std::string SectionPath(std::string_view root, std::string_view section) {
    std::string path = "Software\\";
    path += root;
    path += "\\Keelbox\\";
    path += section;
    return path;
}

// The store keeps text as UTF-8, as the client writes it; inside the library text is CP949.
std::string FromRegistryText(const std::string& stored) {
    return platform::text::ToCp949(stored);
}

std::string NumberedName(std::string_view name, std::int64_t n) {
    // A negative n keeps its sign: "HOST-IP" and -1 give "HOST-IP-1".
    return std::string(name) + std::to_string(n);
}

std::optional<platform::registry::Key> Settings::Section(std::string_view section) const {
    // Opens without creating, so a reader never makes a missing section.
    return store_.OpenKey(SectionPath(root_, section), false);
}

std::string Settings::Text(std::string_view section, std::string_view name,
                           std::string_view missing) const {
    auto key = Section(section);
    if (!key) return std::string(missing);
    auto value = key->ReadText(name);
    // A missing section and a missing value both give the caller's missing text, unconverted.
    return value ? FromRegistryText(*value) : std::string(missing);
}

std::optional<std::int64_t> Settings::OptionalInteger(std::string_view section,
                                                      std::string_view name) const {
    auto key = Section(section);
    if (!key) return std::nullopt;
    return key->ReadInteger(name);
}

std::int64_t Settings::Integer(std::string_view section, std::string_view name,
                               std::int64_t missing) const {
    // A missing section or value gives missing; Flag builds on this with 0, so any nonzero number
    // counts as set.
    return OptionalInteger(section, name).value_or(missing);
}

bool Settings::WriteText(std::string_view section, std::string_view name, std::string_view cp949) {
    auto key = store_.OpenKey(SectionPath(root_, section), true);
    // The CP949 text is stored as UTF-8, the form Text converts back from.
    return key && key->WriteText(name, platform::text::FromCp949(cp949));
}

bool Settings::WriteInteger(std::string_view section, std::string_view name, std::int64_t value) {
    auto key = store_.OpenKey(SectionPath(root_, section), true);
    return key && key->WriteInteger(name, value);
}

bool Settings::WriteBinary(std::string_view section, std::string_view name,
                           const std::vector<std::uint8_t>& value) {
    auto key = store_.OpenKey(SectionPath(root_, section), true);
    return key && key->WriteBinary(name, value);
}

bool Settings::WritePassword(std::string_view plain) {
    auto key = store_.OpenKey(SectionPath(root_, kUserInfo), true);
    if (!key) return false;
    // The scrambled bytes go in unconverted, so Password reads them back byte for byte.
    const bool text = key->WriteText("PASSWORD", ScramblePassword(plain));
    // Both writes are always attempted because the text write runs first on its own line; the
    // result is true only when both succeed.
    return key->WriteBinary("PASSWORDBIN", PasswordBinFor(plain)) && text;
}

std::string Settings::Password() const {
    auto key = Section(kUserInfo);
    if (!key) return {};
    // A binary value, when present, is used even if "PASSWORD" also exists.
    if (auto bin = key->ReadBinary("PASSWORDBIN")) return PasswordFromBin(*bin);
    return PasswordFromText(key->ReadText("PASSWORD").value_or(""));
}

UserInfo Settings::ReadUserInfo() const {
    UserInfo u;
    auto text = [&](std::string_view name) { return Text(kUserInfo, name); };
    auto flag = [&](std::string_view name) { return Flag(kUserInfo, name); };
    u.loginId = text("LOGINID");
    // Taken from Password, not Text, because the stored bytes are scrambled and are not UTF-8
    // text.
    u.password = Password();
    u.sendDir = text("SENDDIR");
    u.recvDir = text("RECVDIR");
    u.resultDir = text("RESULTDIR");
    u.scriptDir = text("SCRIPTDIR");
    u.appTypeCode = text("AppTypeCode");
    u.deleteCheck = flag("DELETECHECK");
    u.appendCheck = flag("APPENDCHECK");
    u.headerCheck = flag("HEADERCHECK");
    u.headerValCheck = flag("HEADERVALCHECK");
    u.compressCheck = flag("COMPRESSCHECK");
    u.passwordCheck = flag("PASSWORDCHECK");
    u.resultCheck = flag("RESULTCHECK");
    u.errorCheck = flag("ERRORCHECK");
    u.messageCheck = flag("MESSAGECHECK");
    u.tryModemCheck = flag("TRYMODEMCHECK");
    u.wndTopCheck = flag("WNDTOPCHECK");
    u.mouseFixCheck = flag("MOUSEFIXCHECK");
    u.mouseFixEnable = flag("MOUSEFIXENABLE");
    u.pppEnable = Integer(kUserInfo, "PPP_ENABLE", 0);
    return u;
}

CommSettings Settings::ReadComm() const {
    CommSettings c;
    auto text = [&](std::string_view name, std::string_view missing = {}) {
        return Text(kComm, name, missing);
    };
    c.comType = OptionalInteger(kComm, "COM-TYPE");
    // -1 marks a host or script number that was never chosen.
    c.hostName = Integer(kComm, "HOST-NAME", -1);
    c.pppScript = Integer(kComm, "PPP-SCRIPT", -1);
    c.lowSpeedLimit =
        std::max<std::int64_t>(0, Integer(kComm, "LOW-SPEED-LIMIT", kDefaultLowSpeedLimit));
    c.lowSpeedTime =
        std::max<std::int64_t>(0, Integer(kComm, "LOW-SPEED-TIME", kDefaultLowSpeedTime));
    ModemSettings& m = c.modem;
    m.device = text("MODEM-DEVICE");
    m.extUse = Integer(kComm, "MODEM-EXTUSE", 0);
    m.extNumber = text("MODEM-EXTNUM");
    m.port = text("PORT");
    m.protocol = text("PROTOCOL");
    m.speed = text("SPEED");
    // This default matches the field's own, so a missing value and a new struct agree.
    m.modemInit = text("MODEMINIT", "at&c1x3m3l3");
    m.connect1 = text("CONNECT1");
    m.phone1 = text("PHONE1");
    m.connect2 = text("CONNECT2");
    m.phone2 = text("PHONE2");
    return c;
}

HostEntry Settings::ReadHost(std::int64_t n) const {
    HostEntry h;
    h.ip = Text(kComm, NumberedName("HOST-IP", n));
    h.port = Text(kComm, NumberedName("HOST-PORT", n));
    // "120" repeats the struct's default, since Text otherwise returns an empty string for a
    // missing value.
    h.timeout = Text(kComm, NumberedName("HOST-TIMEOUT", n), "120");
    return h;
}

PppEntry Settings::ReadPpp(std::int64_t n) const {
    PppEntry p;
    // A failed decode gives an empty string rather than the stored raw text.
    p.id = DecodePppText(Text(kComm, NumberedName("PPP-ID", n))).value_or("");
    p.pwd = DecodePppText(Text(kComm, NumberedName("PPP-PWD", n))).value_or("");
    p.number = Text(kComm, NumberedName("PPP-NUM", n));
    p.hostId = Text(kComm, NumberedName("PPP-HOSTID", n));
    return p;
}

std::vector<HeaderEntry> Settings::ReadHeaderInfo() const {
    std::vector<HeaderEntry> entries;
    // The key is opened once and every entry is read from it.
    auto key = Section(kHeaderInfo);
    if (!key) return entries;
    std::int64_t count =
        std::clamp<std::int64_t>(key->ReadInteger("COUNT").value_or(0), 0, kMaxHeaderEntries);
    for (std::int64_t i = 0; i < count; ++i) {
        HeaderEntry e;
        // Indices run from 0, so the first entry is "FILENAME0"; a missing value gives empty text
        // or type 0 instead of skipping the entry.
        e.fileName = FromRegistryText(key->ReadText(NumberedName("FILENAME", i)).value_or(""));
        e.docName = FromRegistryText(key->ReadText(NumberedName("DOCNAME", i)).value_or(""));
        e.receivers = FromRegistryText(key->ReadText(NumberedName("RECEIVER", i)).value_or(""));
        e.type = key->ReadInteger(NumberedName("TYPE", i)).value_or(0);
        entries.push_back(std::move(e));
    }
    return entries;
}

}  // namespace keelbox
