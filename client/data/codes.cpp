/*
 * Turns batch and row state numbers into the texts the batch and detail lists show.
 */
#include "client/data/codes.h"

namespace wardbank {

QString StateText(int state) {
    switch (state) {
        case kStateNoRows:
            return QStringLiteral("이체자료없음");
        case kStateHeld:
            return QStringLiteral("송신불가");
        case kStateReady:
            return QStringLiteral("송신대기");
        case kStateSent:
            return QStringLiteral("송신완료");
        case kStateReceived:
            return QStringLiteral("수신완료");
        default:
            return {};
    }
}

QString BatchSendDate(int state, const QString& sendDate) {
    // Only Sent (2) and Received (3) show the date; NoRows, Held and Ready give empty text.
    return state > kStateReady ? sendDate : QString();
}

QString RowStatText(int state, const QString& flagName) {
    // States -1, 0 and 1 give "미송신" whatever the flag; flagName is used from Sent on.
    return state < kStateSent ? QStringLiteral("미송신") : flagName;
}

}  // namespace wardbank
