// Operation kinds and receive conditions: titles, defaults around month and year ends, the
// request fields of every kind and the period check before a run.
#include "keelbox/flows/operation.h"

#include <gtest/gtest.h>

namespace keelbox {
namespace {

using platform::clock::LocalDateTime;

TEST(Operation, TitlesAndWhoStarts) {
    EXPECT_EQ(WindowTitle(OpKind::Send), "자료 송신  V2.1.1.5");
    EXPECT_EQ(WindowTitle(OpKind::ReceiptAll), "수신결과리스트 수신 V2.1.1.5");
    // These three kinds wait to be started. They are also the only kinds whose request carries the
    // user's conditions in RequestFieldsOfEachKind.
    for (OpKind kind : {OpKind::ReReceive, OpKind::ResultSelect, OpKind::ReceiptSelect})
        EXPECT_FALSE(StartsByItself(kind));
    for (OpKind kind : {OpKind::Send, OpKind::Receive, OpKind::SendReceive, OpKind::ResultAll,
                        OpKind::ReceiptAll})
        EXPECT_TRUE(StartsByItself(kind));
}

TEST(Operation, DefaultPeriodEndsNowAndStartsTwoDaysEarlier) {
    struct Case {
        LocalDateTime now;
        ConditionTime from;
    } cases[] = {
        {{2026, 3, 1, 9, 30}, {2026, 2, 27, 9, 30}},  // February always has 28 days here
        {{2024, 3, 1, 0, 0}, {2024, 2, 27, 0, 0}},    // even in a leap year
        {{2027, 1, 2, 23, 59}, {2026, 12, 31, 23, 59}}, {{2026, 5, 1, 12, 0}, {2026, 4, 29, 12, 0}},
        {{2026, 7, 15, 8, 5}, {2026, 7, 13, 8, 5}},
    };
    // Only the date fields of from are compared with the expected values. For to, only the day and
    // minute are checked against now.
    for (const Case& c : cases) {
        const ReceiveConditions d = DefaultConditions(OpKind::Receive, c.now);
        EXPECT_EQ(d.from.year, c.from.year);
        EXPECT_EQ(d.from.month, c.from.month);
        EXPECT_EQ(d.from.day, c.from.day);
        EXPECT_EQ(d.from.hour, c.now.hour);
        EXPECT_EQ(d.to.day, c.now.day);
        EXPECT_EQ(d.to.minute, c.now.minute);
        EXPECT_TRUE(d.periodOn);
    }
    // The default status depends on the kind: ReReceive looks at received documents, ResultSelect
    // at ones not yet received.
    EXPECT_EQ(DefaultConditions(OpKind::ReReceive, {2026, 1, 5}).status, StatusChoice::Received);
    EXPECT_EQ(DefaultConditions(OpKind::ResultSelect, {2026, 1, 5}).status,
              StatusChoice::NotReceived);
}

TEST(Operation, RequestFieldsOfEachKind) {
    ReceiveConditions c;
    c.from = {2026, 2, 27, 9, 5};
    c.to = {2026, 3, 1, 18, 45};
    // The partner is cut to 10 characters, giving NRB0000ABC, and the document name to 5, giving
    // AP400.
    c.partnerId = "NRB0000ABCDE";  // longer than accepted
    c.documentName = "AP400X";
    c.status = StatusChoice::Both;
    struct Case {
        OpKind kind;
        const char* status;
        bool conditions;
    } cases[] = {
        {OpKind::Receive, "S1", false},      {OpKind::SendReceive, "", false},
        {OpKind::ResultAll, "S2", false},    {OpKind::ReceiptAll, "S2", false},
        {OpKind::ReReceive, "S2", true},     {OpKind::ResultSelect, "S2", true},
        {OpKind::ReceiptSelect, "S2", true}, {OpKind::Send, "", false},
    };
    // Receive always asks for S1, while Send and SendReceive carry no status. Both maps to S2, and
    // the period is written as yyyymmddhhmmss-yyyymmddhhmmss with seconds 00.
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.kind));
        const RequestFields f = RequestFieldsFor(k.kind, c);
        EXPECT_EQ(f.type, "JE");
        EXPECT_EQ(f.comp, "0");
        EXPECT_EQ(f.ipmId, "");
        EXPECT_EQ(f.status, k.status);
        EXPECT_EQ(f.userId, k.conditions ? "NRB0000ABC" : "");
        EXPECT_EQ(f.msgName, k.conditions ? "AP400" : "");
        EXPECT_EQ(f.time, k.conditions ? "20260227090500-20260301184500" : "");
    }
    // With the period off, the time field is empty. NotReceived maps to S1 and Received to S3.
    c.periodOn = false;
    c.status = StatusChoice::NotReceived;
    EXPECT_EQ(RequestFieldsFor(OpKind::ReReceive, c).time, "");
    EXPECT_EQ(RequestFieldsFor(OpKind::ReReceive, c).status, "S1");
    c.status = StatusChoice::Received;
    EXPECT_EQ(RequestFieldsFor(OpKind::ReReceive, c).status, "S3");
}

TEST(Operation, PeriodCheckBeforeARun) {
    ReceiveConditions c;
    c.from = {2026, 3, 2, 10, 0};
    c.to = {2026, 3, 1, 10, 0};
    // A start after the end is refused for ReReceive and ResultSelect, while equal times pass.
    EXPECT_EQ(CheckConditions(OpKind::ReReceive, c), ConditionCheck::FromAfterTo);
    EXPECT_EQ(CheckConditions(OpKind::ResultSelect, c), ConditionCheck::FromAfterTo);
    EXPECT_EQ(CheckConditions(OpKind::ReceiptSelect, c), ConditionCheck::Ok);  // not checked
    c.to = c.from;
    EXPECT_EQ(CheckConditions(OpKind::ReReceive, c), ConditionCheck::Ok);
    c.to.hour = 24;
    // Hour 24 and minute 60 are out of range on either end. The second check has from at 10:60,
    // still before to at 23:00, so only the range rule can reject it.
    EXPECT_EQ(CheckConditions(OpKind::ReReceive, c), ConditionCheck::TimeOutOfRange);
    c.to.hour = 23;
    c.from.minute = 60;
    EXPECT_EQ(CheckConditions(OpKind::ReReceive, c), ConditionCheck::TimeOutOfRange);
}

}  // namespace
}  // namespace keelbox
