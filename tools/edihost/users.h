#pragma once
// The users file: one user a line, "id password [bank]"; "#" starts a comment line. The line
// marked "bank" names the bank's EDI ID (it may log in like any user). Without such a line the
// bank is "NRB0000". IDs are matched without regard to case; passwords exactly (as CP949).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace edihost {

constexpr std::string_view kDefaultBankId = "NRB0000";

struct User {
    std::string id;        // upper case
    std::string password;  // CP949
    bool bank = false;
};

struct Users {
    std::vector<User> list;
    std::string bank_id = std::string(kDefaultBankId);

    const User* Find(std::string_view id) const;
    // A user of the file or the bank.
    bool Known(std::string_view id) const;
};

Users ParseUsers(std::string_view text, std::vector<std::string>* problems = nullptr);
std::optional<Users> LoadUsers(const std::filesystem::path& file, std::string* error);

}  // namespace edihost
