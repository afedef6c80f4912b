/*
 * Keeps an ini file as a list of lines, each holding its text as read plus, for headers and
 * key=value entries, the parsed section, key and value. Parse splits the bytes into those lines,
 * Load and Save move them between disk and memory, and every reader and writer finds entries by
 * section and key without regard to ASCII case through Find. WriteRaw rewrites one entry's line or
 * inserts a new line, so comments, blank lines and unrecognised lines go back out unchanged. Each
 * profile function builds a fresh IniFile, loads it and, for writes, saves it within the one call.
 */
#include "client/settings/ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <charconv>

#include "platform/text/ascii.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

// Strips only spaces and tabs from both ends; Parse has already removed the CR, and any other
// whitespace stays part of the text.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The explicit length 3 keeps the NUL in the searched set; a plain literal would stop at it and
// search only CR and LF.
bool HasLineBreak(std::string_view bytes) {
    return bytes.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// toStdString gives UTF-8, which is turned into the CP949 bytes the settings files are kept in.
std::string ToBytes(const QString& text) {
    return platform::text::ToCp949(text.toStdString());
}

}  // namespace

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile ini;
    // The section of the lines that follow; entries before the first header belong to the empty
    // section name.
    std::string current;
    while (!bytes.empty()) {
        // Splits at LF; a last line without LF is still taken, and a file ending in LF gives no
        // extra empty line, because the loop stops once the input is empty.
        std::size_t end = bytes.find('\n');
        std::string_view raw = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        // Drops the CR before the LF so CR LF files give the same lines; Serialize puts CR LF back
        // after every line.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        Line line;
        line.raw = std::string(raw);
        std::string_view t = TrimBlanks(raw);
        // A header needs '[' first and a ']' somewhere; text after ']' is ignored for the name but
        // kept in raw. Example: '[ Bank ] ;x' gives section 'Bank'.
        if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string_view::npos) {
            current = std::string(TrimBlanks(t.substr(1, t.find(']') - 1)));
            line.is_header = true;
            line.section = current;
        } else if (!t.empty() && t.front() != ';' && t.find('=') != std::string_view::npos) {
            // The value keeps its bytes exactly; readers decide about surrounding blanks.
            std::size_t eq = raw.find('=');
            line.is_entry = true;
            line.section = current;
            // The key is split at the first '=' of the untrimmed line, so 'A = 1 ' gives key 'A'
            // and value ' 1 '. A line starting with ';' is never an entry, even with '='.
            line.key = std::string(TrimBlanks(raw.substr(0, eq)));
            line.value = std::string(raw.substr(eq + 1));
        }
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

bool IniFile::Load(const QString& path, QString* error) {
    // Cleared first, so a missing file and every failure leave the ini empty.
    lines_.clear();
    QFile file(path);
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // Checked before readAll, so an oversized file is never read into memory; a file of exactly
    // kMaxFileBytes is still accepted.
    if (file.size() > static_cast<qint64>(kMaxFileBytes)) {
        if (error) *error = QStringLiteral("설정 파일이 너무 큽니다: %1").arg(path);
        return false;
    }
    QByteArray bytes = file.readAll();
    *this = Parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
}

// Every line, the last included, gets CR LF, so a parsed file without a final line break gains one
// on save.
std::string IniFile::Serialize() const {
    std::string out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += "\r\n";
    }
    return out;
}

bool IniFile::Save(const QString& path, QString* error) const {
    // QSaveFile replaces the target only on commit, so a failed or short write leaves the old file
    // in place.
    QSaveFile file(path);
    std::string bytes = Serialize();
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

// A linear scan that returns the first match, so with a key repeated within a section the earliest
// one is read and changed.
int IniFile::Find(std::string_view section, std::string_view key) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.is_entry && platform::text::EqualsNoCase(l.section, section) &&
            platform::text::EqualsNoCase(l.key, key))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::string> IniFile::ReadRawExact(std::string_view section,
                                                 std::string_view key) const {
    int i = Find(section, key);
    if (i < 0) return std::nullopt;
    return lines_[static_cast<std::size_t>(i)].value;
}

std::optional<std::string> IniFile::ReadRaw(std::string_view section, std::string_view key) const {
    auto exact = ReadRawExact(section, key);
    if (!exact) return std::nullopt;
    return std::string(TrimBlanks(*exact));
}

QString IniFile::ReadString(std::string_view section, std::string_view key,
                            const QString& fallback) const {
    auto raw = ReadRaw(section, key);
    if (!raw) return fallback;
    return QString::fromStdString(platform::text::FromCp949(*raw));
}

std::int64_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int64_t fallback) const {
    auto raw = ReadRaw(section, key);
    if (!raw || raw->empty()) return fallback;
    std::string_view s = *raw;
    bool negative = false;
    // Example: ' -0x1F ' is trimmed by ReadRaw, the sign is taken off, '0x' selects base 16 and
    // from_chars reads 31, giving -31. Trailing text, a bare sign or a value outside int64 gives
    // the fallback.
    if (s.front() == '-' || s.front() == '+') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // The prefix is taken only when digits follow it: '0x' alone stays decimal and then fails on
    // the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.size() > 1 && s[0] == '$') {
        base = 16;
        s.remove_prefix(1);
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return fallback;
    return negative ? -value : value;
}

bool IniFile::WriteRaw(std::string_view section, std::string_view key, std::string_view bytes) {
    // A key holding '=' would split at the wrong place, and a section holding ']' would end its
    // header early when read back, so both are refused along with line breaks and an empty key.
    if (HasLineBreak(bytes) || HasLineBreak(section) || HasLineBreak(key) || key.empty() ||
        key.find('=') != std::string_view::npos || section.find(']') != std::string_view::npos)
        return false;
    std::string raw = std::string(key) + "=" + std::string(bytes);
    int i = Find(section, key);
    if (i >= 0) {
        Line& l = lines_[static_cast<std::size_t>(i)];
        // An existing entry keeps its stored key spelling, so a differently cased key argument
        // does not rename it; blanks around the old '=' are dropped.
        l.raw = std::string(l.key) + "=" + std::string(bytes);
        l.value = std::string(bytes);
        return true;
    }
    Line entry;
    entry.raw = raw;
    entry.is_entry = true;
    entry.key = std::string(key);
    entry.value = std::string(bytes);
    // After the last line of the section, or in a new section at the end.
    int last = -1;
    std::string section_name(section);
    // last ends at the final header or entry of that section anywhere in the file, so a section
    // split in two gets the new key after its last part; section_name takes the file's own
    // spelling.
    for (std::size_t j = 0; j < lines_.size(); ++j) {
        const Line& l = lines_[j];
        if ((l.is_header || l.is_entry) && platform::text::EqualsNoCase(l.section, section)) {
            last = static_cast<int>(j);
            section_name = l.section;
        }
    }
    entry.section = section_name;
    if (last >= 0) {
        lines_.insert(lines_.begin() + last + 1, std::move(entry));
        return true;
    }
    // A blank line separates a new section from a non-blank last line; an empty ini gets no blank
    // line.
    if (!lines_.empty() && !TrimBlanks(lines_.back().raw).empty()) lines_.push_back(Line{});
    Line header;
    header.raw = "[" + section_name + "]";
    header.is_header = true;
    header.section = section_name;
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(entry));
    return true;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, const QString& value) {
    return WriteRaw(section, key, ToBytes(value));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int64_t value) {
    (void)WriteRaw(section, key, std::to_string(value));  // digits never hold a line break
}

// Names follow the order of first appearance and are compared without case, so '[Bank]' and
// '[BANK]' give one name in the first spelling; entries before any header add none.
std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& l : lines_) {
        if (!l.is_header) continue;
        bool seen = false;
        for (const std::string& n : names)
            seen = seen || platform::text::EqualsNoCase(n, l.section);
        if (!seen) names.push_back(l.section);
    }
    return names;
}

QString ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                          const QString& fallback) {
    IniFile ini;
    // A file that exists but cannot be read gives the fallback, just as a missing key does.
    if (!ini.Load(path)) return fallback;
    return ini.ReadString(section, key, fallback);
}

std::int64_t ReadProfileInteger(const QString& path, std::string_view section, std::string_view key,
                                std::int64_t fallback) {
    IniFile ini;
    if (!ini.Load(path)) return fallback;
    return ini.ReadInteger(section, key, fallback);
}

bool WriteProfileString(const QString& path, std::string_view section, std::string_view key,
                        const QString& value) {
    IniFile ini;
    // The file is saved only when both the load and the write succeeded; a refused value leaves
    // the file untouched.
    return ini.Load(path) && ini.WriteString(section, key, value) && ini.Save(path);
}

bool WriteProfileInteger(const QString& path, std::string_view section, std::string_view key,
                         std::int64_t value) {
    IniFile ini;
    if (!ini.Load(path)) return false;
    ini.WriteInteger(section, key, value);
    return ini.Save(path);
}

}  // namespace wardbank
