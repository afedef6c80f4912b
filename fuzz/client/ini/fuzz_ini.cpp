// Settings files are edited by hand and by other programs: any bytes must parse, serialise
// stably and keep what is written into them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/settings/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    wardbank::IniFile ini = wardbank::IniFile::Parse(bytes);
    const std::string once = ini.Serialize();
    if (wardbank::IniFile::Parse(once).Serialize() != once) std::abort();

    for (const std::string& section : ini.SectionNames()) {
        (void)ini.ReadString(section, "Password");
        (void)ini.ReadInteger(section, "Apt", 5);
    }
    const std::string value(bytes.substr(0, 16));
    if (ini.WriteRaw("General", "Password", value)) {
        wardbank::IniFile again = wardbank::IniFile::Parse(ini.Serialize());
        if (again.ReadRawExact("general", "PASSWORD") != value) std::abort();
    }
    return 0;
}
