#pragma once
// Code values several windows share: batch and row states, transfer flags, code kinds.

#include <QString>

namespace wardbank {

enum TState : int {
    kStateNoRows = -1,   // "이체자료없음"
    kStateHeld = 0,      // "송신불가"
    kStateReady = 1,     // "송신대기"
    kStateSent = 2,      // "송신완료"
    kStateReceived = 3,  // "수신완료"
};

// The text of a state; empty for a value outside -1..3. Lists of batches show it as STAT.
QString StateText(int state);

// SDATE of a batch list: the send date once the batch has gone out (State above 1), else
// empty. Dates are YYYY-MM-DD text.
QString BatchSendDate(int state, const QString& sendDate);

// Stat of a detail row: "미송신" while the row has not gone out (State below 2), else the name
// of its transfer flag (YebuName).
QString RowStatText(int state, const QString& flagName);

inline constexpr const char* kFlagNoResult = "Z";     // registered, no result yet
inline constexpr const char* kFlagTransferred = "Y";  // the only flag that counts as transferred
inline constexpr const char* kFlagFailed = "X";       // the bank could not transfer

inline constexpr const char* kOwnBankCode = "35";
inline constexpr const char* kResultNormal = "0000";

// Code kinds of the code window and the menu tags.
enum TCodeKind : int { kCodeBank = 0, kCodeResult = 16, kCodeFlag = 21 };

// Derived error count and amount of a batch: total minus the three bank classes.
struct TBatchTotals {
    qint64 TotNo = 0, TotMon = 0, JunNo = 0, JunMon = 0, JoNo = 0, JoMon = 0, SucNo = 0, SucMon = 0;
};
inline qint64 E1ErrNo(const TBatchTotals& t) {
    return t.TotNo - t.JunNo - t.JoNo - t.SucNo;
}
inline qint64 E1ErrMon(const TBatchTotals& t) {
    return t.TotMon - t.JunMon - t.JoMon - t.SucMon;
}

}  // namespace wardbank
