#pragma once
// The password prompt that guards every export when "PASSWORDCHECK" is on: the typed text must
// equal the stored password; three wrong tries are forgiven, the fourth ends the prompt.

#include <string>
#include <string_view>

namespace keelbox {

class PasswordPrompt {
public:
    static constexpr std::string_view kCaption = "사용자 암호 입력";
    static constexpr std::string_view kText = "사용하려면 설정된 암호를 입력하십시요.";
    static constexpr std::string_view kWrongPassword = "암호가 잘못되었습니다. 다시 입력하십시오";
    static constexpr std::string_view kTooManyTries = "암호입력횟수를 초과하여 종료합니다.";
    static constexpr int kForgivenFailures = 3;

    enum class State { Confirmed, TryAgain, Refused };
    struct Outcome {
        State state;
        std::string message;  // to show before going on; empty when none
    };

    // Both in CP949 bytes, as the registry holds them; the count of tries starts at zero.
    PasswordPrompt(std::string loginId, std::string storedPassword)
        : loginId_(std::move(loginId)), stored_(std::move(storedPassword)) {}

    const std::string& LoginId() const { return loginId_; }

    // The typed text in CP949 bytes, compared exactly.
    Outcome Submit(std::string_view typed);

private:
    std::string loginId_;
    std::string stored_;
    int failures_ = 0;
};

}  // namespace keelbox
