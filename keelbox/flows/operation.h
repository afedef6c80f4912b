#pragma once
// The operation kinds of the transfer window and the receive conditions a run requests with:
// titles, which kinds start by themselves, the defaults of the condition fields and the
// request fields they become.

#include <string>
#include <string_view>

#include "keelbox/session/documents.h"
#include "platform/clock/clock.h"

namespace keelbox {

// The value is the kind's internal number, shared with the modem flows.
enum class OpKind {
    Send = 20,
    Receive = 21,
    ReReceive = 22,
    SendReceive = 23,
    ResultSelect = 24,
    ResultAll = 25,
    ReceiptSelect = 26,
    ReceiptAll = 27
};

// "자료 송신 V2.1.1.5" and so on (UTF-8).
std::string WindowTitle(OpKind kind);
// Kinds that run as soon as the window opens; the others wait for "시 작".
bool StartsByItself(OpKind kind);
// Kinds that send: the send preparation runs first.
bool IsSendKind(OpKind kind);
// Kinds whose run fetches the received batch.
bool IsReceiveKind(OpKind kind);
bool FetchesDeliveryResults(OpKind kind);
bool FetchesReceiptResults(OpKind kind);

// How far the upload of the last send got, for a caller that must know whether the host may
// hold the documents of a send that failed.
enum class SendStage {
    NothingLeft = 0,   // no byte of the send file went out: the host cannot have it
    UploadBegan = 1,   // the file went out, at least in part, but no acknowledgement came
    Acknowledged = 2,  // the host took the file
};
// The stage of the latest send of this process (NothingLeft before any).
SendStage LastSendStage();
void RecordSendStage(SendStage stage);

// One end of the requested period, to the minute.
struct ConditionTime {
    int year = 1900;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
};

// Status choices of the conditions panel.
enum class StatusChoice { NotReceived = 0, Received = 1, Both = 2 };

struct ReceiveConditions {
    ConditionTime from;
    ConditionTime to;
    bool periodOn = true;
    std::string partnerId;     // CP949, up to 10 bytes
    std::string documentName;  // CP949, up to 5 bytes
    StatusChoice status = StatusChoice::NotReceived;
};

inline constexpr std::size_t kPartnerIdLimit = 10;
inline constexpr std::size_t kDocumentNameLimit = 5;

// Defaults when the window opens: to is now to the minute, from the same time two days
// earlier (February counted with 28 days), status "기수신" for ReReceive, else "미수신".
ReceiveConditions DefaultConditions(OpKind kind, const platform::clock::LocalDateTime& now);

// The date two days before, counting February with 28 days as the service does.
ConditionTime TwoDaysEarlier(ConditionTime t);

// The request elements for a run of the kind.
RequestFields RequestFieldsFor(OpKind kind, const ReceiveConditions& conditions);

// Why a start with conditions does not go ahead.
enum class ConditionCheck { Ok, TimeOutOfRange, FromAfterTo };

// ReReceive and ResultSelect check their period before a run; other kinds always pass.
ConditionCheck CheckConditions(OpKind kind, const ReceiveConditions& conditions);

inline constexpr std::string_view kFromAfterTo =
    "설정된 재수신조건 From날짜가 To날짜 보다 큽니다.[오류]";

}  // namespace keelbox
