#pragma once
// A small ini file (sections of key=value lines) kept as CP949 bytes, the way the program's
// settings files are stored. Section and key names match without regard to ASCII case, as
// the profile functions of the first platform did. Values are kept as raw bytes so that
// values that are not text (the complemented S/W password) survive a read and a write.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wardbank {

class IniFile {
public:
    // Reads the lines of an ini text. Never fails: lines that are neither a section header
    // nor key=value are kept as they are and written back unchanged.
    static IniFile Parse(std::string_view bytes);

    // Loads a file; a missing file gives an empty ini and true. False when the file exists
    // but cannot be read (or is larger than kMaxFileBytes).
    [[nodiscard]] bool Load(const QString& path, QString* error = nullptr);
    // Writes the whole ini, replacing the file (lines end with CR LF).
    [[nodiscard]] bool Save(const QString& path, QString* error = nullptr) const;
    std::string Serialize() const;

    // The raw bytes after "=", without the line end and without blanks or tabs around them.
    std::optional<std::string> ReadRaw(std::string_view section, std::string_view key) const;
    // The same bytes exactly as stored, surrounding blanks included.
    std::optional<std::string> ReadRawExact(std::string_view section, std::string_view key) const;
    QString ReadString(std::string_view section, std::string_view key,
                       const QString& fallback = {}) const;
    // Decimal (or 0x/$ hexadecimal) integer; a missing or malformed value gives the fallback.
    std::int64_t ReadInteger(std::string_view section, std::string_view key,
                             std::int64_t fallback) const;

    // Values must not hold CR, LF or NUL bytes (they would break the line structure); such a
    // write is refused with false. Missing sections and keys are added at the end.
    [[nodiscard]] bool WriteRaw(std::string_view section, std::string_view key,
                                std::string_view bytes);
    [[nodiscard]] bool WriteString(std::string_view section, std::string_view key,
                                   const QString& value);
    void WriteInteger(std::string_view section, std::string_view key, std::int64_t value);

    std::vector<std::string> SectionNames() const;

    static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

private:
    struct Line {
        std::string raw;      // the line as read, without its end
        std::string section;  // set for a section header
        std::string key;      // set for key=value lines
        std::string value;
        bool is_header = false;
        bool is_entry = false;
    };
    // Index of the entry line, or -1.
    int Find(std::string_view section, std::string_view key) const;
    std::vector<Line> lines_;
};

// One-shot helpers in the manner of the profile functions: each opens, reads or changes,
// and (for writes) saves the file within the call.
QString ReadProfileString(const QString& path, std::string_view section, std::string_view key,
                          const QString& fallback = {});
std::int64_t ReadProfileInteger(const QString& path, std::string_view section, std::string_view key,
                                std::int64_t fallback);
[[nodiscard]] bool WriteProfileString(const QString& path, std::string_view section,
                                      std::string_view key, const QString& value);
[[nodiscard]] bool WriteProfileInteger(const QString& path, std::string_view section,
                                       std::string_view key, std::int64_t value);

}  // namespace wardbank
