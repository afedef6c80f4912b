#pragma once
// What the batch and detail logic needs of the program: the data module, the message and
// wait services, the clock that says what "today" is, and the monthly log.

#include <QDate>
#include <functional>

#include "client/data/data_module.h"
#include "client/main/message_service.h"
#include "client/main/terminal.h"
#include "platform/clock/clock.h"

namespace wardbank {

struct TransferContext {
    TDM1& data;
    MessageService& messages;
    const platform::clock::Clock& clock;
    LogWriter log;

    QDate Today() const {
        const auto now = clock.Now();
        return QDate(now.year, now.month, now.day);
    }
    void Log(const QString& message, bool error = false) const {
        if (log) log(message, error);
    }
};

// Where the windows read the largest amount of one row, in won, each time a detail window
// opens: Firm.ini may be changed while the program runs.
using AmountLimitSource = std::function<qint64()>;
inline AmountLimitSource FixedAmountLimit(qint64 won) {
    return [won] { return won; };
}

// Dates as the tables keep them.
inline QString DateText(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}
inline QDate DateFromText(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

}  // namespace wardbank
