/*
 * Reads and writes the firm's INI file at path_. The SW password is kept in section General as
 * CP949 bytes with each byte complemented. The notice colours and the Apt limit are integers in
 * General, and the main picture name is in section Bmps. Each getter reads the file anew and
 * passes its default constant as the fallback, and each setter writes one value straight back.
 */
#include "client/settings/firm_ini.h"

#include "client/settings/ini_file.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

constexpr const char* kGeneral = "General";

std::int64_t ReadGeneral(const QString& path, const char* key, std::int64_t fallback) {
    return ReadProfileInteger(path, kGeneral, key, fallback);
}

}  // namespace

std::string ComplementBytes(std::string_view bytes) {
    std::string out(bytes);
    // 255 - b flips every bit, so applying it twice gives the input back: 0x41 is stored as 0xBE
    // and read back as 0x41.
    for (char& c : out)
        c = static_cast<char>(255 - static_cast<unsigned char>(c));
    return out;
}

QString FirmIni::ReadSwPassword() const {
    IniFile ini;
    if (!ini.Load(path_)) return {};
    // Exact bytes: a complemented 0xDF is a blank and must not be trimmed away.
    auto stored = ini.ReadRawExact(kGeneral, "Password");
    if (!stored) return {};
    return QString::fromStdString(platform::text::FromCp949(ComplementBytes(*stored)));
}

bool FirmIni::WriteSwPassword(const QString& password) const {
    IniFile ini;
    std::string stored = ComplementBytes(platform::text::ToCp949(password.toStdString()));
    // The value is set and saved only after the file has loaded, so a load failure returns false
    // without writing.
    return ini.Load(path_) && ini.WriteRaw(kGeneral, "Password", stored) && ini.Save(path_);
}

std::int64_t FirmIni::NoticeTextColor() const {
    return ReadGeneral(path_, "NoticeTextColor", kDefaultNoticeTextColor);
}
std::int64_t FirmIni::NoticeBackColor() const {
    return ReadGeneral(path_, "NoticeBackColor", kDefaultNoticeBackColor);
}
std::int64_t FirmIni::AptLimitMillions() const {
    return ReadGeneral(path_, "Apt", kDefaultAptLimitMillions);
}
QString FirmIni::MainPicture() const {
    return ReadProfileString(path_, "Bmps", "Main", QString::fromLatin1(kDefaultMainPicture));
}

bool FirmIni::SetNoticeTextColor(std::int64_t colour) const {
    return WriteProfileInteger(path_, kGeneral, "NoticeTextColor", colour);
}
bool FirmIni::SetNoticeBackColor(std::int64_t colour) const {
    return WriteProfileInteger(path_, kGeneral, "NoticeBackColor", colour);
}
bool FirmIni::SetAptLimitMillions(std::int64_t millions) const {
    return WriteProfileInteger(path_, kGeneral, "Apt", millions);
}
bool FirmIni::SetMainPicture(const QString& fileName) const {
    return WriteProfileString(path_, "Bmps", "Main", fileName);
}

}  // namespace wardbank
