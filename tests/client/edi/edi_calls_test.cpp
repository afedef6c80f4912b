/*
 * Checks how result codes of the external transfer library become messages, and how EdiCalls
 * reports a combined send/receive over a table of fake functions. The first test is a plain table
 * of (operation kind, result) pairs against LastResultMessage. The second installs FakeSendReceive
 * and FakeReceive, steered by the g_ globals set before each call, then reads the outcome flags,
 * the last operation kind and result, the message and the root string the library was given. The
 * third only checks that a library folder that cannot be loaded yields a failure text.
 */
#include "client/edi/edi_calls.h"

#include <gtest/gtest.h>

namespace wardbank {
namespace {

// Kind 0 gives the no-error text whatever the result. Result 0 gives each kind's own "nothing to
// send/receive" text, or cancelled for kind 6. Result -10 depends on kind: kind 2 gets the
// processing error, while kinds 1 and 4 get the unregistered user text. Pairs with no entry, such
// as {3, 1} and {1, -5}, give the placeholder.
TEST(LastResultMessage, TableOfKindsAndResults) {
    struct Case {
        int kind, result;
        const char* text;
    } cases[] = {
        {0, 0, "오류없음"},
        {0, -50, "오류없음"},
        {1, 1, "송신 완료"},
        {2, 3, "수신 완료"},
        {4, 1, "수신 완료"},
        {5, 1, "송수신 결과 파일 수신 완료"},
        {6, 1, "정상 처리 되었습니다."},
        {2, 0, "수신할 파일이 없습니다"},
        {4, 0, "수신할 파일이 없습니다"},
        {5, 0, "수신할 파일이 없습니다"},
        {1, 0, "송신할 파일이 없습니다"},
        {6, 0, "취소되었습니다."},
        {3, 1, "?????"},
        {1, -1, "처리가 중단되었습니다"},
        {2, -999, "처리가 중단되었습니다"},
        {2, -10, "수신 자료 처리중 오류 발생"},
        {1, -10, "사용자 ID가 등록되어 있지 않습니다"},
        {4, -10, "사용자 ID가 등록되어 있지 않습니다"},
        {1, -20, "디렉토리 설정이 되어 있지 않습니다"},
        {1, -30, "헤더 생성 오류 발생"},
        {1, -40, "헤더 검사 오류 발생"},
        {1, -50, "송신 파일 Merge 오류 발생"},
        {1, -60, "송신 파일 압축 오류 발생"},
        {2, -777, "프로그램 오류 발생 (Registry 관련)"},
        {2, -888, "비밀번호 기능 이용시 비밀번호 입력 실패"},
        {1, -5, "?????"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LastResultMessage(c.kind, c.result), QString::fromUtf8(c.text))
            << c.kind << " " << c.result;
}

// What the fake library's SendReceive returns and fills in.
int g_result = 0, g_send = 0, g_receive = 0;
bool g_fill = true;
std::string g_root;
// With g_fill false the two outputs are left as the caller set them, so the test sees EdiCalls's
// own starting values rather than the fake's.
int FakeSendReceive(const char* root, int* send, int* receive) {
    g_root = root;
    if (g_fill) {
        *send = g_send;
        *receive = g_receive;
    }
    return g_result;
}
int FakeReceive(const char*) {
    return g_result;
}

TEST(EdiCalls, SendReceiveReportsTheFailedPart) {
    KeelboxApi api;
    api.SendReceive = &FakeSendReceive;
    api.Receive = &FakeReceive;
    EdiCalls calls(api, QStringLiteral("Riv32..관리사무소"));

    // The call as a whole succeeds, but the send part is -50 and the receive part is 3. So sent is
    // false and received is true, and the reported kind and message are those of the failed send
    // part: the table's {1, -50} entry.
    g_result = 1, g_send = -50, g_receive = 3, g_fill = true;
    TSendReceiveOutcome o = calls.EdiSendReceive();
    EXPECT_TRUE(o.success);
    EXPECT_FALSE(o.sent);
    EXPECT_TRUE(o.received);
    EXPECT_EQ(calls.LastOpKind(), kOpSend);
    EXPECT_EQ(calls.LastResultMessage(), QStringLiteral("송신 파일 Merge 오류 발생"));
    // The root reaches the library in the code page of its strings.
    EXPECT_EQ(g_root, std::string("Riv32..\xB0\xFC\xB8\xAE\xBB\xE7\xB9\xAB\xBC\xD2"));

    // With the outputs untouched, EdiCalls reports a receive with result -1, and the message is
    // the same one the table gives for {1, -1}.
    g_result = -777, g_fill = false;  // the library never touched the two values
    o = calls.EdiSendReceive();
    EXPECT_FALSE(o.success || o.sent || o.received);
    EXPECT_EQ(calls.LastOpKind(), kOpReceive);
    EXPECT_EQ(calls.LastOpResult(), -1);
    EXPECT_EQ(calls.LastResultMessage(), QStringLiteral("처리가 중단되었습니다"));

    // Receive returning 0 makes EdiReceive false and gives the receive kind's "nothing to receive"
    // text.
    g_result = 0;
    EXPECT_FALSE(calls.EdiReceive());
    EXPECT_EQ(calls.LastResultMessage(), QStringLiteral("수신할 파일이 없습니다"));
    EXPECT_FALSE(calls.HasEnvSetup());
    EXPECT_FALSE(calls.EdiEnvSetup());  // not in this library: never called
}

TEST(EdiCalls, AMissingLibraryIsReportedNotFatal) {
    QString failure;
    EXPECT_FALSE(LoadKeelbox(QStringLiteral("/nonexistent/folder/"), &failure));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("통신 프로그램을 사용할 수 없어")))
        << failure.toStdString();
}

}  // namespace
}  // namespace wardbank
