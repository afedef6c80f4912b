/*
 * Reads the users text into a list of users with upper-cased IDs and answers lookups by ID
 * regardless of case. ParseUsers takes whitespace-separated words per line and skips comments and
 * bad lines. The first line marked "bank" replaces the default bank ID. LoadUsers reads the whole
 * file and hands it to ParseUsers.
 */
#include "tools/edihost/users.h"

#include <cctype>
#include <sstream>

#include "tools/edihost/envelope.h"
#include "tools/edihost/store.h"

namespace edihost {
namespace {

// The cast through unsigned char keeps bytes above 0x7F from reaching toupper as negative values.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Linear scan; when IDs repeat, the earliest line wins. The search key is upper-cased, so "ab01"
// finds "AB01".
const User* Users::Find(std::string_view id) const {
    const std::string key = Upper(id);
    for (const auto& u : list)
        if (u.id == key) return &u;
    return nullptr;
}

// The bank counts as known even without a line of its own, as with the default "NRB0000".
bool Users::Known(std::string_view id) const {
    return Find(id) || Upper(id) == bank_id;
}

Users ParseUsers(std::string_view text, std::vector<std::string>* problems) {
    Users users;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    bool bank_seen = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string id, password, mark;
        // A blank or all-space line fails the extraction, so id[0] is only read when id is
        // non-empty.
        if (!(words >> id) || id[0] == '#') continue;
        words >> password >> mark;
        // A third word other than "bank" skips the line, e.g. "AB01 pw admin"; any fourth word is
        // ignored.
        if (!IsValidId(id) || password.empty() || (!mark.empty() && mark != "bank")) {
            if (problems) problems->push_back("line " + std::to_string(number) + " skipped");
            continue;
        }
        // The file is kept in CP949, as the host keeps all text: the password bytes are the
        // ones a client sends.
        User u{Upper(id), password, mark == "bank"};
        // Only the first bank line sets bank_id; later ones are still kept as users with bank set.
        if (u.bank && !bank_seen) {
            users.bank_id = u.id;
            bank_seen = true;
        }
        users.list.push_back(std::move(u));
    }
    return users;
}

std::optional<Users> LoadUsers(const std::filesystem::path& file, std::string* error) {
    // The read is limited to 1 << 24 (16,777,216) bytes.
    auto text = ReadWholeFile(file, 1 << 24);
    if (!text) {
        if (error) *error = "cannot read the users file " + file.string();
        return std::nullopt;
    }
    // Skipped lines go unreported here, since no problems list is passed.
    return ParseUsers(*text);
}

}  // namespace edihost
