#pragma once
// Account-number rules per bank: which lengths a bank's numbers have and how each length is
// shown with hyphens. No check digits are computed; a number is valid when it consists of
// digits (hyphens and blanks aside) and has one of the lengths its bank uses.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wardbank::numcheck {

// The most digits any rule accepts; longer input is refused without reading further.
inline constexpr std::size_t kMaxDigits = 16;

// One bank's rules. Each mask is a display form in which '#' stands for one digit; the number
// of '#' is the account length the mask serves, so a bank has one mask per length it uses.
struct BankRule {
    std::string_view code;
    std::array<std::string_view, 4> masks;
};

// The table of known banks, for inspection.
std::span<const BankRule> KnownBanks();

// The digits of an account number once hyphens and blanks are removed, or nothing when any
// other character appears, when no digit is left or when more than kMaxDigits remain.
std::optional<std::string> AccountDigits(std::string_view accountNo);

// True when the account number is valid for the bank code.
bool IsValid(std::string_view bankCode, std::string_view accountNo);

// The display form of a valid account number (any hyphen positions accepted on input); an
// empty text when the number is not valid.
std::string DisplayForm(std::string_view bankCode, std::string_view accountNo);

}  // namespace wardbank::numcheck
