#pragma once
// Amounts as the windows and messages show them.

#include <QString>

namespace wardbank {

// The currency form of an amount in won: "₩5,000,000".
QString MoneyText(qint64 won);
// Digit grouping without the sign of the currency: "5,000,000".
QString GroupedNumber(qint64 value);

}  // namespace wardbank
