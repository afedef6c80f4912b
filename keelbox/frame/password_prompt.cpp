/*
 * Judges each try by exact byte equality; misses one to three return TryAgain, and the fourth (4 >
 * 3) returns Refused.
 */
#include "keelbox/frame/password_prompt.h"

namespace keelbox {

PasswordPrompt::Outcome PasswordPrompt::Submit(std::string_view typed) {
    if (typed == stored_) return {State::Confirmed, {}};
    ++failures_;
    if (failures_ > kForgivenFailures) return {State::Refused, std::string(kTooManyTries)};
    return {State::TryAgain, std::string(kWrongPassword)};
}

}  // namespace keelbox
