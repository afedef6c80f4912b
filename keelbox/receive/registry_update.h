#pragma once
// Registry changes delivered by the service as "UPREG.DAT" in the result folder: lines of one
// type character, one unused character, then section "/" value name "=" value, CR LF. Type
// "S" writes the value as text, "I" as an integer, under "Software\<root>\Keelbox\<section>".
// The file is read once and parsed over its bytes; only the writes touch the registry.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/frame/frame.h"
#include "keelbox/frame/view.h"
#include "platform/registry/registry.h"

namespace keelbox {

inline constexpr std::string_view kUpgradeFailed = "업그레이드 작업에 실패했습니다.";
inline constexpr std::size_t kMaxUpregLine = 4095;

struct RegistryChange {
    char type = 'S';      // 'S' text, 'I' integer
    std::string section;  // CP949 bytes, as the file has them; written to the store as UTF-8
    std::string name;
    std::string text;         // type 'S'
    std::int64_t number = 0;  // type 'I'
};

// One line of "UPREG.DAT" (its line end may be there or not); nothing for a line that is
// skipped: another type, no "/" or "=", an empty section or name, or an integer value
// without digits.
std::optional<RegistryChange> ParseRegistryChange(std::string_view line);

// The changes of a whole "UPREG.DAT" in file order. Lines longer than kMaxUpregLine bytes
// before their line end are skipped whole.
std::vector<RegistryChange> ParseRegistryUpdate(std::string_view file);

// Applies "UPREG.DAT" of the result folder under the root: 1 done (or no file), 0 failed.
// A failed write keeps the file; a finished run deletes it and reports the number of writes.
int ApplyRegistryUpdate(platform::registry::Store& store, std::string_view root,
                        const std::filesystem::path& resultDir, View& view);

// What the exports RegistryUpdate and Upgrade do inside the frame: apply "UPREG.DAT" and, on
// success, copy the result folder (CP949, zero-terminated) into out and give 1; on failure
// show the failure message and give 0.
int RunRegistryUpdate(CallContext& context, char* out);

}  // namespace keelbox
