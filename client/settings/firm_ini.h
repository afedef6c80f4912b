#pragma once
// Firm.ini, the program's own settings file beside the program (CP949).

#include <QString>
#include <cstdint>

namespace wardbank {

inline constexpr std::int64_t kDefaultNoticeTextColor = 65535;  // 0x00BBGGRR: yellow
inline constexpr std::int64_t kDefaultNoticeBackColor = 0;      // black
inline constexpr std::int64_t kDefaultAptLimitMillions = 5;
inline constexpr const char* kDefaultMainPicture = "Main_Space.bmp";

class FirmIni {
public:
    // The settings file, usually TPaths::SettingsFile.
    explicit FirmIni(QString path) : path_(std::move(path)) {}
    const QString& Path() const { return path_; }

    // The S/W password. It is stored with every CP949 byte b replaced by 255 - b; a missing or
    // empty value means no password.
    QString ReadSwPassword() const;
    // False when the file cannot be written, or when the complemented password would hold a
    // line break or NUL byte (a few rare characters) and so could not be read back.
    [[nodiscard]] bool WriteSwPassword(const QString& password) const;

    std::int64_t NoticeTextColor() const;
    std::int64_t NoticeBackColor() const;
    // Highest amount of one transfer row in millions of won.
    std::int64_t AptLimitMillions() const;
    // File name of the background picture inside the picture folder.
    QString MainPicture() const;

    [[nodiscard]] bool SetNoticeTextColor(std::int64_t colour) const;
    [[nodiscard]] bool SetNoticeBackColor(std::int64_t colour) const;
    [[nodiscard]] bool SetAptLimitMillions(std::int64_t millions) const;
    [[nodiscard]] bool SetMainPicture(const QString& fileName) const;

private:
    QString path_;
};

// The byte complement used for the stored S/W password (its own inverse).
std::string ComplementBytes(std::string_view bytes);

}  // namespace wardbank
