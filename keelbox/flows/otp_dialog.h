#pragma once
// The one-time-password window of a modem script: shows the challenge the host sent and
// takes the result the user's key device gives for it (at most six characters).

#include <QDialog>
#include <string>

#include "keelbox/frame/view.h"

class QLineEdit;

namespace keelbox {

inline constexpr std::string_view kOtpCaption = "OTP Password Input";
inline constexpr std::string_view kOtpText =
    "GSK단말기에 Random Number를 입력후\n확인키를 누르면 창에 표시되는 결과값을\n입력하십시요 ";
inline constexpr std::string_view kOtpEmpty = "GSK 결과값을 입력하십시요!!";
inline constexpr int kOtpResultLength = 6;

class OtpDialog : public QDialog {
public:
    // `challenge` is CP949 as received.
    OtpDialog(const std::string& challenge, View& view, QWidget* parent = nullptr);

    QLineEdit* ResultEdit() const { return result_; }
    // The typed result (CP949) once accepted.
    const std::string& Result() const { return typed_; }

    // The same as pressing OK: an empty result is refused and the window stays.
    void Confirm();

private:
    View& view_;
    QLineEdit* result_;
    std::string typed_;
};

}  // namespace keelbox
