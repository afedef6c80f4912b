#include "components/numcheck/numcheck_rules.h"

#include <algorithm>

namespace wardbank::numcheck {
namespace {

// Lengths and display forms of the banks the office deals with. The codes are the two-digit
// codes of the client's bank table.
constexpr BankRule kBanks[] = {
    {"02", {"###-####-####", "###-######-##-###"}},
    {"03", {"###-######-###", "###-######-##-###"}},
    {"04", {"###-##-####-###", "######-##-######"}},
    {"05", {"###-######-###", "###-######-#####"}},
    {"07", {"###-##-######", "####-####-####"}},
    {"10", {"###-##-######", "###-####-####-##"}},
    {"11", {"###-##-######", "###-####-####-##", "######-##-######"}},
    {"12", {"######-##-#####", "######-##-######"}},
    {"13", {"######-##-#####", "######-##-######"}},
    {"14", {"######-##-#####", "######-##-######"}},
    {"15", {"######-##-#####", "######-##-######"}},
    {"16", {"######-##-#####", "######-##-######"}},
    {"20", {"####-###-######", "###-######-##-###"}},
    {"21", {"###-##-######", "###-###-######"}},
    {"23", {"###-##-######", "###-##-######-#"}},
    {"26", {"###-##-######", "###-###-######"}},
    {"27", {"#-######-###", "###-#####-###-#"}},
    {"31", {"###-##-######", "###-##-######-#"}},
    {"32", {"###-####-####-#", "###-####-####-##"}},
    {"34", {"###-###-######", "####-###-######"}},
    {"35", {"##-##-######", "###-##-#######"}},
    {"37", {"###-##-#######", "####-###-######"}},
    {"39", {"###-##-#######", "###-####-####-##"}},
    {"45", {"####-####-####-#"}},
    {"48", {"###-###-######", "#####-##-######"}},
    {"71", {"######-##-######"}},
    {"81", {"###-######-###", "###-######-#####"}},
    {"88", {"###-##-######", "###-###-######"}},
};

// A bank code that is well formed but not in the table gets a cautious rule: digits only and
// 10 to 14 of them, the span real account numbers take, shown as the bare digits because
// nothing is known of the bank's grouping.
constexpr std::size_t kUnknownBankMinDigits = 10;
constexpr std::size_t kUnknownBankMaxDigits = 14;

// A bank code is two digits; surrounding blanks from fixed-width fields are ignored.
std::optional<std::string_view> CleanBankCode(std::string_view code) {
    const auto first = code.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    code = code.substr(first, code.find_last_not_of(' ') - first + 1);
    if (code.size() != 2 ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return code;
}

const BankRule* FindBank(std::string_view code) {
    for (const BankRule& bank : kBanks)
        if (bank.code == code) return &bank;
    return nullptr;
}

std::size_t DigitsInMask(std::string_view mask) {
    return static_cast<std::size_t>(std::count(mask.begin(), mask.end(), '#'));
}

std::string ApplyMask(std::string_view mask, std::string_view digits) {
    std::string out;
    out.reserve(mask.size());
    std::size_t next = 0;
    for (char m : mask)
        out.push_back(m == '#' ? digits[next++] : m);
    return out;
}

// The display form for digits already stripped, or nothing when the bank does not use the
// length.
std::optional<std::string> FormatDigits(std::string_view bankCode, const std::string& digits) {
    const auto code = CleanBankCode(bankCode);
    if (!code) return std::nullopt;
    const BankRule* bank = FindBank(*code);
    if (bank == nullptr) {
        if (digits.size() < kUnknownBankMinDigits || digits.size() > kUnknownBankMaxDigits)
            return std::nullopt;
        return digits;
    }
    for (std::string_view mask : bank->masks)
        if (!mask.empty() && DigitsInMask(mask) == digits.size()) return ApplyMask(mask, digits);
    return std::nullopt;
}

}  // namespace

std::span<const BankRule> KnownBanks() {
    return kBanks;
}

std::optional<std::string> AccountDigits(std::string_view accountNo) {
    std::string digits;
    for (char c : accountNo) {
        if (c == '-' || c == ' ') continue;
        if (c < '0' || c > '9') return std::nullopt;
        if (digits.size() == kMaxDigits) return std::nullopt;
        digits.push_back(c);
    }
    if (digits.empty()) return std::nullopt;
    return digits;
}

bool IsValid(std::string_view bankCode, std::string_view accountNo) {
    const auto digits = AccountDigits(accountNo);
    return digits && FormatDigits(bankCode, *digits).has_value();
}

std::string DisplayForm(std::string_view bankCode, std::string_view accountNo) {
    const auto digits = AccountDigits(accountNo);
    if (!digits) return {};
    return FormatDigits(bankCode, *digits).value_or(std::string());
}

}  // namespace wardbank::numcheck
