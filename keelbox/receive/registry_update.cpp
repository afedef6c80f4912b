/*
 * Reads UPREG.DAT from the result folder and writes its changes into the registry store. The whole
 * file is read into memory. ParseRegistryUpdate cuts it into lines, and ParseRegistryChange turns
 * each line into a RegistryChange, dropping lines it cannot use. Write converts the CP949 section,
 * name and text to UTF-8 and writes them under the section path of the root. The file is deleted
 * only after every change has been written.
 */
#include "keelbox/receive/registry_update.h"

#include <cstring>
#include <limits>

#include "keelbox/frame/file_io.h"
#include "keelbox/frame/message_router.h"
#include "keelbox/frame/settings.h"
#include "keelbox/receive/batch_split.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

std::string_view WithoutLineEnd(std::string_view line) {
    // Both CR and LF are dropped, so a line ending in CR LF, in LF or in nothing parses alike.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

// Leading blanks, an optional sign and at least one digit; what follows the digits is
// ignored, as a decimal reader of C does.
std::optional<std::int64_t> DecimalPrefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    std::size_t digits = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        int d = text[i] - '0';
        // Checked before multiplying, so the value never passes the int64 maximum: a digit run too
        // long gives nothing instead of wrapping.
        if (value > (kMax - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    // A lone sign or no digits is no number: "-x" gives nothing, "-12kg" gives -12.
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
}

// The file is CP949 like everything the service sends; the store keeps key names, value names
// and text in UTF-8, which is what the client and the library's own readers expect there.
bool Write(platform::registry::Store& store, std::string_view root, const RegistryChange& change) {
    using platform::text::FromCp949;
    auto key = store.OpenKey(SectionPath(root, FromCp949(change.section)), true);
    if (!key) return false;
    const std::string name = FromCp949(change.name);
    // Any type other than 'S' is written as an integer; ParseRegistryChange only yields 'S' or
    // 'I'.
    if (change.type == 'S') return key->WriteText(name, FromCp949(change.text));
    return key->WriteInteger(name, change.number);
}

}  // namespace

std::optional<RegistryChange> ParseRegistryChange(std::string_view line) {
    line = WithoutLineEnd(line);
    if (line.size() < 2 || (line[0] != 'S' && line[0] != 'I')) return std::nullopt;
    // The second character is skipped unread, so "S Net/Port=8080" gives section Net, name Port
    // and text 8080.
    std::string_view rest = line.substr(2);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    // The name ends at the first '=' after the first '/', so a section cannot hold '/' while the
    // name may, and the value may hold both.
    std::size_t equals = rest.find('=', slash + 1);
    if (equals == std::string_view::npos) return std::nullopt;
    RegistryChange change;
    change.type = line[0];
    change.section = std::string(rest.substr(0, slash));
    change.name = std::string(rest.substr(slash + 1, equals - slash - 1));
    std::string_view value = rest.substr(equals + 1);
    if (change.section.empty() || change.name.empty()) return std::nullopt;
    if (change.type == 'S') {
        change.text = std::string(value);
    } else {
        std::optional<std::int64_t> number = DecimalPrefix(value);
        if (!number) return std::nullopt;
        change.number = *number;
    }
    return change;
}

std::vector<RegistryChange> ParseRegistryUpdate(std::string_view file) {
    std::vector<RegistryChange> changes;
    std::size_t position = 0;
    while (position < file.size()) {
        std::string_view line = LineAt(file, position, kMaxUpregLine + 2);
        // A piece that fills the whole limit without ending in LF is longer than kMaxUpregLine
        // plus its line end.
        if (line.back() != '\n' && line.size() == kMaxUpregLine + 2) {
            // A longer line is skipped to its end, so its tail is never taken for a line.
            std::size_t end = file.find('\n', position);
            position = end == std::string_view::npos ? file.size() : end + 1;
            continue;
        }
        position += line.size();
        if (std::optional<RegistryChange> change = ParseRegistryChange(line))
            changes.push_back(std::move(*change));
    }
    return changes;
}

int ApplyRegistryUpdate(platform::registry::Store& store, std::string_view root,
                        const std::filesystem::path& resultDir, View& view) {
    std::optional<std::filesystem::path> path =
        platform::fs::FindFileNoCase(resultDir, kRegistryUpdateFile);
    if (!path) return 1;
    std::optional<std::string> bytes;
    if (File in = OpenFile(*path, "rb")) bytes = ReadRest(in.get());
    // An open or read failure leaves the file in place and returns 0 after the message.
    if (!bytes) {
        std::u8string text = path->u8string();
        view.ShowMessageBox(std::string(text.begin(), text.end()) + ": 파일을 여는중 오류발생 ",
                            MessageIcon::Stop);
        return 0;
    }
    int writes = 0;
    for (const RegistryChange& change : ParseRegistryUpdate(*bytes)) {
        // Writes made before the failing one stay in the store, so a retry writes them again.
        if (!Write(store, root, change)) return 0;  // the file stays for another try
        ++writes;
    }
    RemoveQuietly(*path);
    // A file with no usable line still counts as done: it is deleted and reports 0 writes.
    view.ShowMessageBox(Format("레지스트리값 변경 성공 [%d개]\n", writes),
                        MessageIcon::Information);
    return 1;
}

int RunRegistryUpdate(CallContext& context, char* out) {
    std::string resultDir = context.settings.Text(kUserInfo, "RESULTDIR");
    if (ApplyRegistryUpdate(context.store, context.state.Root(), PathFromCp949(resultDir),
                            context.view) != 1) {
        context.view.ShowMessageBox(std::string(kUpgradeFailed), MessageIcon::Stop);
        return 0;
    }
    // out must have room for the folder text and its zero byte; it is left untouched on failure.
    if (out != nullptr) std::memcpy(out, resultDir.c_str(), resultDir.size() + 1);
    return 1;
}

}  // namespace keelbox
