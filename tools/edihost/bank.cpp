/*
 * Builds the bank's answer to a transfer request of fixed 98-byte records. A "11" header starts a
 * block, each "22" detail gets a result flag and code from the rules for its account, and a "33"
 * trailer gets its counts and amounts rewritten from that block's totals. BankRules maps account
 * numbers, compared without dashes and blanks, to a rule, with a "*" line as the fallback.
 */
#include "tools/edihost/bank.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/text/fixed_width.h"
#include "tools/edihost/store.h"

namespace edihost {
namespace {

constexpr std::size_t kRecord = 98;

// "351-0000-0000-04" gives the key "35100000000004".
std::string AccountKey(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '-' && c != ' ' && c != '\t') out += c;
    return out;
}

// One record cut or blank-filled to 98 bytes.
std::string Record(std::string_view line) {
    // A 60-byte line gains 38 blanks, so the fixed offsets used below are always in range.
    std::string r(line.substr(0, kRecord));
    r.resize(kRecord, ' ');
    return r;
}

struct BlockTotals {
    std::int64_t done = 0, done_amount = 0, failed = 0, failed_amount = 0;
};

}  // namespace

BankRules BankRules::Parse(std::string_view text, int* skipped) {
    BankRules rules;
    int bad = 0;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string account, flag, code;
        // Blank lines and lines starting with '#' are skipped without counting as bad.
        if (!(words >> account) || account[0] == '#') continue;
        // The flag is one alphanumeric character and the code at most 4 characters. The flag is
        // stored in upper case, so "y" and "Y" are the same.
        if (!(words >> flag >> code) || flag.size() != 1 || code.size() > 4 ||
            !std::isalnum(static_cast<unsigned char>(flag[0]))) {
            ++bad;
            continue;
        }
        BankRule rule{static_cast<char>(std::toupper(static_cast<unsigned char>(flag[0]))), code};
        // A later line for the same account, or for "*", replaces the earlier one.
        if (account == "*")
            rules.fallback_ = rule;
        else
            rules.accounts_[AccountKey(account)] = rule;
    }
    if (skipped) *skipped = bad;
    return rules;
}

BankRules BankRules::Load(const std::filesystem::path& file, int* skipped) {
    auto text = ReadWholeFile(file, 1 << 24);
    // An unreadable file gives empty rules and a skipped count of 0.
    if (!text) {
        if (skipped) *skipped = 0;
        return BankRules{};
    }
    return Parse(*text, skipped);
}

BankRule BankRules::For(std::string_view account) const {
    const auto it = accounts_.find(AccountKey(account));
    // Without a "*" line, an unknown account gets a default-constructed BankRule.
    return it == accounts_.end() ? fallback_ : it->second;
}

std::optional<BankAnswer> AnswerTransferRequest(std::string_view ap300, const BankRules& rules,
                                                std::string* error) {
    using platform::text::FieldAt;
    using platform::text::NumberAt;
    using platform::text::NumberField;
    BankAnswer answer;
    BlockTotals block;
    std::string blockKey;
    std::size_t pos = 0;
    while (pos < ap300.size()) {
        auto end = ap300.find('\n', pos);
        if (end == std::string_view::npos) end = ap300.size();
        std::string_view line = ap300.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Lines of any other kind, blank ones included, are left out of the answer; every record
        // written is followed by CRLF.
        const std::string_view kind = line.substr(0, 2);
        if (kind == "11") {
            block = {};
            const std::string r = Record(line);
            // The key joins header bytes 2-11 and 38-45 and prefixes each charged line of the
            // block.
            blockKey = r.substr(2, 10) + " " + r.substr(38, 8);
            answer.document += r + "\r\n";
        } else if (kind == "22") {
            std::string r = Record(line);
            // The 7-digit amount sits at offset 79; a non-numeric amount fails the whole request.
            const auto amount = NumberAt(r, 79, 7);
            if (!amount) {
                if (error) *error = "이체금액이 숫자가 아닙니다.";
                return std::nullopt;
            }
            // The account is 14 bytes at offset 9; the flag goes to byte 93 and the code,
            // blank-filled to 4 bytes, to bytes 94-97.
            const BankRule rule = rules.For(FieldAt(r, 9, 14));
            r[93] = rule.flag;
            r.replace(94, 4, platform::text::TextField(rule.code, 4));
            ++answer.rows;
            // Only 'Y' counts as transferred; any other flag counts as failed.
            if (rule.flag == 'Y') {
                answer.charged.push_back(blockKey + " " + r.substr(7, 72) + " " + r.substr(79, 7));
                ++answer.transferred;
                ++block.done;
                block.done_amount += *amount;
            } else {
                ++answer.failed;
                ++block.failed;
                block.failed_amount += *amount;
            }
            answer.document += r + "\r\n";
        } else if (kind == "33") {
            std::string r = Record(line);
            r.replace(29, 7, NumberField(block.done, 7));
            r.replace(36, 13, NumberField(block.done_amount, 13));
            r.replace(49, 7, NumberField(block.failed, 7));
            r.replace(56, 13, NumberField(block.failed_amount, 13));
            answer.document += r + "\r\n";
        }
    }
    // A request without any "22" record is refused, even when it has headers and trailers.
    if (answer.rows == 0) {
        if (error) *error = "이체의뢰 자료가 없습니다.";
        return std::nullopt;
    }
    return answer;
}

}  // namespace edihost
