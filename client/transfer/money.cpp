/*
 * Formats won amounts for display: commas every three digits, and the won sign after any minus
 * sign.
 */
#include "client/transfer/money.h"

namespace wardbank {

QString GroupedNumber(qint64 value) {
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    // Commas go in from the right: 1234567 gives 1,234,567.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return negative ? u'-' + digits : digits;
}

QString MoneyText(qint64 won) {
    const QString grouped = GroupedNumber(won < 0 ? -won : won);
    return won < 0 ? QStringLiteral("-₩") + grouped : QStringLiteral("₩") + grouped;
}

}  // namespace wardbank
