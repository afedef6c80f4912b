#pragma once
// The stored forms of passwords: the scrambled text of "PASSWORD" and "PASSWORDBIN", and the
// 25-character hexadecimal form of the dial-up user and password ("PPP-ID" n, "PPP-PWD" n).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/crypto/random.h"
#include "keelbox/frame/password_key.h"

namespace keelbox {

inline constexpr std::size_t kPppTextLength = 25;

// The 12 bytes of "PASSWORDBIN" for a password: the scrambled text, zero bytes after its end.
std::vector<std::uint8_t> PasswordBinFor(std::string_view plain);

// The password held in "PASSWORDBIN": the bytes up to the first zero, at most 12, unscrambled.
std::string PasswordFromBin(const std::vector<std::uint8_t>& stored);

// The password held in "PASSWORD": the text up to a zero byte, at most 12, unscrambled.
std::string PasswordFromText(std::string_view stored);

// The hex form: one lowercase hex digit giving the length plus 2, then 12 pairs of lowercase
// hex digits; pair i is byte i plus PasswordKey[i] below the length and a random byte from 0
// to 254 after it. Nothing when the value is longer than 12 bytes or no random bytes come.
std::optional<std::string> EncodePppText(std::string_view plain, RandomSource& random);

// Undoes EncodePppText. Nothing when the text is not exactly that form.
std::optional<std::string> DecodePppText(std::string_view stored);

}  // namespace keelbox
