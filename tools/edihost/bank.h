#pragma once
// The bank behind the host: it answers every transfer-request document (AP300) with a result
// document (AP400) that carries, for each row, a result flag and a result code taken from the
// rules file "rules.txt" of the state folder:
//
//   # account-number  flag  code
//   12345678901       X     0012
//   *                 Y     0000      (the default for every other account; built in: Y 0000)
//
// Account numbers are compared with "-" and blanks removed.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace edihost {

struct BankRule {
    char flag = 'Y';
    std::string code = "0000";
};

class BankRules {
public:
    // A missing file gives the default rules; malformed lines are skipped and counted.
    static BankRules Load(const std::filesystem::path& file, int* skipped = nullptr);
    static BankRules Parse(std::string_view text, int* skipped = nullptr);
    BankRule For(std::string_view account) const;

private:
    std::map<std::string, BankRule> accounts_;
    BankRule fallback_;
};

struct BankAnswer {
    std::string document;  // the AP400 body: records of 98 bytes and CR LF
    int rows = 0, transferred = 0, failed = 0;
    // One line per row charged (flag "Y"): the institution and transfer date of its block,
    // then the row's bank, account, place and amount fields, so that a row charged twice
    // shows as the same line twice.
    std::vector<std::string> charged;
};

// Reads the AP300 body ("11" block headers, "22" rows, "33" trailers; other lines skipped) and
// writes the AP400 answer: the same records, each "22" with its flag at 93 and its code at 94,
// each "33" with the transferred and failed counts and amounts of its block so far. Refuses a
// document without any "22" row or with a row whose amount is not a number.
std::optional<BankAnswer> AnswerTransferRequest(std::string_view ap300, const BankRules& rules,
                                                std::string* error);

}  // namespace edihost
