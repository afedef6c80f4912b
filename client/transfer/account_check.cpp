#include "client/transfer/account_check.h"

#include <array>
#include <string>

#include "interfaces/numcheck.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

std::string Bytes(const QString& text) {
    return platform::text::ToCp949(text.toStdString());
}

}  // namespace

bool AccountNumberIsValid(const QString& bankCode, const QString& accountNo) {
    // Only the lowest byte of the answer counts.
    return (NumcheckIsValid(Bytes(bankCode).c_str(), Bytes(accountNo).c_str()) & 0xFF) != 0;
}

QString AccountDisplayForm(const QString& bankCode, const QString& accountNo) {
    std::array<char, NUMCHECK_OUTPUT_SIZE> output{};
    output[0] = '\0';
    Hyphenate(Bytes(bankCode).c_str(), Bytes(accountNo).c_str(), output.data());
    output.back() = '\0';  // a component that fills the whole buffer still ends here
    return QString::fromStdString(platform::text::FromCp949(output.data()));
}

}  // namespace wardbank
