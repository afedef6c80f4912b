/*
 * Holds the rules that depend on the operation kind: window titles, which kinds send, receive or
 * fetch result lists, and which take receive conditions. For the condition kinds it builds default
 * conditions for a period ending now, turns conditions into request fields and checks them before
 * use. A process-wide atomic records the last send stage so any thread can read it.
 */
#include "keelbox/flows/operation.h"

#include <atomic>

#include "keelbox/frame/frame.h"
#include "keelbox/frame/message_router.h"

namespace keelbox {
namespace {

std::string_view KindText(OpKind kind) {
    switch (kind) {
        case OpKind::Send:
            return "자료 송신 ";
        case OpKind::Receive:
            return "자료 수신";
        case OpKind::ReReceive:
            return "자료 재수신";
        case OpKind::SendReceive:
            return "자료 송수신";
        case OpKind::ResultSelect:
            return "자료 수신";
        case OpKind::ResultAll:
            return "배달결과 수신";
        case OpKind::ReceiptSelect:
            return "수신리스트 수신";
        case OpKind::ReceiptAll:
            return "수신결과리스트 수신";
    }
    return "";
}

// Only these three kinds take user conditions; StartsByItself treats every other kind as starting
// without asking for them.
bool HasConditions(OpKind kind) {
    return kind == OpKind::ReReceive || kind == OpKind::ResultSelect ||
           kind == OpKind::ReceiptSelect;
}

// For a condition kind the user's choice picks the state. Otherwise the kind fixes it, and kinds
// with no fixed state get an empty text. The mapping matches the lowercase words of
// ConditionWords.
std::string StatusFor(OpKind kind, StatusChoice choice) {
    if (HasConditions(kind)) {
        switch (choice) {
            case StatusChoice::NotReceived:
                return "S1";
            case StatusChoice::Received:
                return "S3";
            case StatusChoice::Both:
                return "S2";
        }
    }
    switch (kind) {
        case OpKind::Receive:
            return "S1";
        case OpKind::ResultAll:
        case OpKind::ReceiptAll:
            return "S2";
        default:
            return "";
    }
}

int DaysInMonth(int month) {
    // February has 28 days here in every year: the service counts its periods that way.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 counts as 31 days.
    return month >= 1 && month <= 12 ? kDays[month - 1] : 31;
}

std::string MinuteText(const ConditionTime& t) {
    return Format("%d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute);
}

bool InRange(const ConditionTime& t) {
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59;
}

}  // namespace

std::string WindowTitle(OpKind kind) {
    return Format("%s %s", std::string(KindText(kind)).c_str(), std::string(kVersionText).c_str());
}

bool StartsByItself(OpKind kind) {
    return !HasConditions(kind);
}

bool IsSendKind(OpKind kind) {
    return kind == OpKind::Send || kind == OpKind::SendReceive;
}

bool IsReceiveKind(OpKind kind) {
    return kind == OpKind::Receive || kind == OpKind::ReReceive || kind == OpKind::SendReceive;
}

bool FetchesDeliveryResults(OpKind kind) {
    return kind == OpKind::ResultSelect || kind == OpKind::ResultAll;
}

bool FetchesReceiptResults(OpKind kind) {
    return kind == OpKind::ReceiptSelect || kind == OpKind::ReceiptAll;
}

// Steps back one day twice, wrapping months and years, and leaves hour and minute as they are.
// Example: 2024-03-01 goes to 02-28 and then 02-27, and 2024-01-01 goes to 2023-12-30.
ConditionTime TwoDaysEarlier(ConditionTime t) {
    for (int i = 0; i < 2; ++i) {
        if (--t.day >= 1) continue;
        if (--t.month < 1) {
            t.month = 12;
            --t.year;
        }
        t.day = DaysInMonth(t.month);
    }
    return t;
}

ReceiveConditions DefaultConditions(OpKind kind, const platform::clock::LocalDateTime& now) {
    ReceiveConditions c;
    c.to = ConditionTime{now.year, now.month, now.day, now.hour, now.minute};
    c.from = TwoDaysEarlier(c.to);
    // A re-receive defaults to documents already received, and every other kind to those not yet
    // received.
    c.status = kind == OpKind::ReReceive ? StatusChoice::Received : StatusChoice::NotReceived;
    return c;
}

RequestFields RequestFieldsFor(OpKind kind, const ReceiveConditions& conditions) {
    RequestFields fields;
    fields.type = "JE";
    fields.comp = "0";
    fields.status = StatusFor(kind, conditions.status);
    // Kinds without conditions carry only type, comp and status.
    if (!HasConditions(kind)) return fields;
    fields.userId = conditions.partnerId.substr(0, kPartnerIdLimit);
    fields.msgName = conditions.documentName.substr(0, kDocumentNameLimit);
    if (conditions.periodOn) {
        const ConditionTime& f = conditions.from;
        const ConditionTime& t = conditions.to;
        // Seconds are always 00 and years take four digits, so 2024-02-27 09:07 becomes
        // "20240227090700".
        fields.time = Format("%04d%02d%02d%02d%02d00-%04d%02d%02d%02d%02d00", f.year, f.month,
                             f.day, f.hour, f.minute, t.year, t.month, t.day, t.hour, t.minute);
    }
    return fields;
}

ConditionCheck CheckConditions(OpKind kind, const ReceiveConditions& conditions) {
    // ReceiptSelect takes conditions but is not checked here.
    if (kind != OpKind::ReReceive && kind != OpKind::ResultSelect) return ConditionCheck::Ok;
    // Only hours and minutes are range-checked; day and month values pass as they are.
    if (!InRange(conditions.from) || !InRange(conditions.to)) return ConditionCheck::TimeOutOfRange;
    // Compared as texts of equal length, which orders them by time.
    if (MinuteText(conditions.from) > MinuteText(conditions.to)) return ConditionCheck::FromAfterTo;
    return ConditionCheck::Ok;
}

namespace {
// Holds the stage with value 0 until RecordSendStage stores another; being atomic, it can be
// written and read from different threads.
std::atomic<int> g_lastSendStage{0};
}  // namespace

SendStage LastSendStage() {
    return SendStage(g_lastSendStage.load());
}

void RecordSendStage(SendStage stage) {
    g_lastSendStage.store(int(stage));
}

}  // namespace keelbox
