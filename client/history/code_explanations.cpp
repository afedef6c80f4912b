/*
 * Maps each (list, code) pair a transfer run can end with to what happened, whether money may have
 * moved, and what the clerk should do next, then turns a lookup into one line of text. ExplainCode
 * trims the code, folds positive send and receive counts to "1", and scans the fixed table for the
 * first entry that matches both the list and the code. ExplanationLine assembles the list name,
 * the entry's texts and MoneyMovedText, or a line for an unknown code. The texts are stored as
 * UTF-8 C strings and converted only when shown. The same code string appears in several lists, so
 * the list is always part of the key.
 */
#include "client/history/code_explanations.h"

#include <iterator>

namespace wardbank {

namespace {

using L = TCodeList;
using M = TMoneyMoved;

// The same words as the send journal's, for every code after which the bank may have a batch.
constexpr const char* kResolve =
    "두 번 출금되지 않도록 이 자료는 다시 보내지 않습니다. 송신결과 조회에서 은행 도착 여부를 "
    "확인한 뒤 \"도착함\" 또는 \"도착 안 함\"으로 정리하십시오.";
// Used where a session or script failure could have struck during either a send or a receive, so
// it covers both cases: a send is left to be resolved, while a receive is simply repeated.
constexpr const char* kMidSession =
    "송신 중이었다면 은행 도착 여부를 알 수 없어 다시 보내지 않습니다. 송신결과 조회에서 은행 "
    "도착 여부를 확인한 뒤 \"도착함\" 또는 \"도착 안 함\"으로 정리하십시오. 수신 중이었다면 "
    "다시 수신하십시오.";
// The common advice for failures where no money moved and retrying is the remedy.
constexpr const char* kAgain = "다시 하십시오. 되풀이되면 공급사에 문의하십시오.";
// For outcomes that need no action.
constexpr const char* kNothing = "할 일은 없습니다.";
// For bank refusals caused by wrong household details, which are fixed before the refused data is
// copied into the next transfer.
constexpr const char* kResend = "고친 뒤 불능자료를 복사해 다음 이체에 다시 보내십시오.";

// Lookup takes the first match, so a repeated (list, code) pair would hide the later entry. Every
// entry marked Unclear points to either kResolve or kMidSession, so each one tells the clerk to
// settle the batch in the send-result window instead of sending it again.
constexpr TCodeExplanation kTable[] = {
    // Refused before anything began.
    {L::Frame, "-777", "프로그램 설치 정보를 찾지 못해 통신을 시작하지 않았습니다.", M::No,
     "프로그램을 다시 설치하거나 공급사에 문의하십시오."},
    {L::Frame, "-888", "통신 프로그램의 비밀번호가 맞지 않아 통신을 시작하지 않았습니다.", M::No,
     "환경설정의 비밀번호를 확인하고 다시 하십시오."},
    {L::Frame, "-880", "통신 작업을 시작하지 못했습니다.", M::No, kAgain},
    {L::Frame, "-889", "통신 진행 창을 열지 못했습니다.", M::No, kAgain},

    {L::Send, "1", "자료를 보냈습니다.", M::Yes, "은행의 결과를 기다려 수신하십시오."},
    {L::Send, "0", "보낼 자료가 없었습니다.", M::No, "송신대기 자료가 있는지 확인하십시오."},
    {L::Send, "-10", "로그인 ID가 설정되어 있지 않아 보내지 않았습니다.", M::No,
     "환경설정의 이용자설정에서 기관코드와 로그인 ID를 확인하십시오."},
    {L::Send, "-20", "송신 폴더가 없어 보내지 않았습니다.", M::No,
     "프로그램 폴더 안의 Send 폴더를 확인하십시오."},
    {L::Send, "-30", "송신 자료의 머리 정보를 만들지 못해 보내지 않았습니다.", M::No, kAgain},
    {L::Send, "-40", "송신 자료의 머리 정보가 맞지 않아 보내지 않았습니다.", M::No, kAgain},
    {L::Send, "-50", "송신 파일들을 하나로 묶지 못해 보내지 않았습니다.", M::No,
     "디스크 공간과 Send 폴더를 확인하고 다시 하십시오."},
    {L::Send, "-60", "송신 파일을 압축하지 못해 보내지 않았습니다.", M::No,
     "디스크 공간과 Send 폴더를 확인하고 다시 하십시오."},
    {L::Send, "-666", "호스트 접속 설정이 없어 보내지 않았습니다.", M::No,
     "통신 설정에서 호스트 주소와 포트를 확인하십시오."},
    {L::Send, "-1", "송신 중 연결이 끊어졌거나 호스트가 받았다는 답을 주지 않았습니다.", M::Unclear,
     kResolve},
    {L::Send, "-999", "통신이 시작되지 않았습니다.", M::No,
     "통신 설정과 네트워크를 확인하고 다시 하십시오."},

    {L::Receive, "1", "은행의 자료를 받았습니다.", M::No, "받은 결과는 바로 반영됩니다."},
    {L::Receive, "0", "받을 자료가 없었습니다.", M::No,
     "은행의 결과가 아직 오지 않았습니다. 나중에 다시 수신하십시오."},
    {L::Receive, "-1", "수신 중 연결이 끊어졌습니다.", M::No,
     "다시 수신하십시오. 받지 못한 결과는 호스트에 남아 있습니다."},
    {L::Receive, "-10", "받은 자료를 문서별로 나누지 못했습니다. 받은 파일은 그대로 있습니다.",
     M::No, "디스크 공간을 확인한 뒤 다시 수신하십시오. 되풀이되면 공급사에 문의하십시오."},
    {L::Receive, "-999", "통신이 시작되지 않았습니다.", M::No,
     "통신 설정과 네트워크를 확인하고 다시 하십시오."},

    {L::List, "1", "송신 결과 목록을 받았습니다.", M::No, kNothing},
    {L::List, "-1", "송신 결과 목록을 받지 못했습니다.", M::No, "다시 조회하십시오."},
    {L::List, "-999", "통신이 시작되지 않았습니다.", M::No,
     "통신 설정과 네트워크를 확인하고 다시 하십시오."},

    {L::Session, "0", "호스트와의 통신이 정상입니다.", M::No, kNothing},
    {L::Session, "-2011", "네트워크에 연결되어 있지 않습니다.", M::No,
     "네트워크 연결(랜선, 인터넷)을 확인하고 다시 하십시오."},
    {L::Session, "-2012", "EDI 호스트에 접속하지 못했습니다.", M::No,
     "호스트 주소와 포트, 방화벽을 확인하고 다시 하십시오."},
    {L::Session, "-2013", "호스트에서 자료를 받는 중 오류가 났습니다.", M::Unclear, kMidSession},
    {L::Session, "-2014", "호스트로 자료를 보내는 중 오류가 났습니다.", M::Unclear, kMidSession},
    {L::Session, "-2015", "호스트와의 연결이 끊어졌습니다.", M::Unclear, kMidSession},
    {L::Session, "-2021", "호스트의 응답이 정해진 시간 안에 오지 않았습니다.", M::Unclear,
     kMidSession},
    {L::Session, "-2022", "호스트의 응답이 올바르지 않습니다(길이 정보 없음).", M::Unclear,
     kMidSession},
    {L::Session, "-2023", "호스트의 응답이 올바르지 않습니다(형식 오류).", M::Unclear, kMidSession},
    {L::Session, "-2024", "호스트가 요청을 거절하고 이유를 알렸습니다.", M::No,
     "로그에 적힌 호스트의 말을 확인하십시오. 로그인 정보가 틀렸다면 이용자설정을 고치십시오."},
    {L::Session, "-2025", "호스트의 응답이 올바르지 않습니다(이름 정보 없음).", M::Unclear,
     kMidSession},
    {L::Session, "-2026", "호스트가 알 수 없는 응답을 보냈습니다.", M::Unclear, kMidSession},
    {L::Session, "-2031", "전화 접속(PPP) 기능을 쓸 수 없습니다.", M::No,
     "ppp 패키지가 설치되어 있는지와 PPP 설정을 확인하십시오."},
    {L::Session, "-2032", "전화 접속 항목이 설정되어 있지 않습니다.", M::No,
     "통신 설정의 PPP 접속 항목을 확인하십시오."},
    {L::Session, "-2033", "전화 접속(PPP)에 실패했습니다.", M::No,
     "전화선과 모뎀, 접속 번호를 확인하고 다시 하십시오."},
    {L::Session, "-2041", "보낼 파일이 없습니다.", M::No, "송신 자료를 다시 만들어 보내십시오."},
    {L::Session, "-2042", "보낼 파일이 비어 있습니다.", M::No,
     "송신 자료를 다시 만들어 보내십시오."},
    {L::Session, "-2043", "받은 자료를 저장할 파일을 만들지 못했습니다.", M::No,
     "디스크 공간과 Recv 폴더를 확인하고 다시 수신하십시오."},
    {L::Session, "-2044", "받은 파일이 비어 있습니다.", M::No, "다시 수신하십시오."},
    {L::Session, "-2045", "파일을 받는 중 오류가 났습니다.", M::No, "다시 수신하십시오."},
    {L::Session, "-2046", "받은 파일의 이름을 바꾸지 못했습니다.", M::No,
     "Recv 폴더의 권한과 디스크 공간을 확인하고 다시 수신하십시오."},
    {L::Session, "-2051", "호스트의 암호 키를 받지 못했습니다.", M::No, kAgain},
    {L::Session, "-2052", "호스트의 암호 키가 올바르지 않습니다.", M::No,
     "호스트 설정을 확인하고 공급사에 문의하십시오."},
    {L::Session, "-2053", "암호화 연결을 맺지 못했습니다.", M::No, kAgain},
    {L::Session, "-2054", "자료를 암호화하지 못했습니다.", M::Unclear, kMidSession},
    {L::Session, "-2055", "호스트의 자료를 풀지 못했습니다.", M::Unclear, kMidSession},
    {L::Session, "-2091", "사용자가 통신을 멈추었습니다.", M::Unclear, kMidSession},
    {L::Session, "-2092", "호스트가 너무 느려 통신을 멈추었습니다.", M::Unclear, kMidSession},
    {L::Session, "-2093", "호스트의 응답이 멈추어 통신을 멈추었습니다.", M::Unclear, kMidSession},

    {L::Flow, "0", "호스트와의 통신을 마쳤습니다.", M::No, kNothing},
    {L::Flow, "100", "호스트에 받을 자료가 없었습니다.", M::No,
     "은행의 결과가 아직 오지 않았습니다. 나중에 다시 수신하십시오."},

    {L::Split, "0", "나눌 자료가 없었거나 받은 자료를 옮기지 못했습니다.", M::No,
     "디스크 공간과 Recv 폴더를 확인하고 다시 수신하십시오."},
    {L::Split, "-1", "받은 묶음 파일이 없습니다.", M::No, kNothing},
    {L::Split, "-3",
     "받은 묶음 파일의 형식이 잘못되어 나누지 못했습니다. 파일은 따로 "
     "보관했습니다.",
     M::No, "공급사에 문의하십시오. 은행의 결과는 다시 수신할 수 있습니다."},

    {L::Script, "1", "모뎀 스크립트를 끝까지 실행했습니다.", M::No, kNothing},
    {L::Script, "0", "송신이 끝났으나 호스트의 확인을 받지 못했습니다.", M::Unclear, kResolve},
    {L::Script, "-1", "모뎀 스크립트의 한 줄이 잘못되었습니다.", M::No,
     "Script 폴더의 스크립트 파일을 확인하거나 공급사에 문의하십시오."},
    {L::Script, "-3", "다이얼 횟수 제한에 걸렸습니다.", M::No, "잠시 후 다시 하십시오."},
    {L::Script, "-10", "스크립트가 연결을 끊었습니다.", M::Unclear, kMidSession},
    {L::Script, "-30", "일회용 비밀번호 입력을 취소했습니다.", M::No,
     "다시 하면서 일회용 비밀번호를 넣으십시오."},
    {L::Script, "-97", "호스트가 송신을 확인해 주지 않았습니다.", M::Unclear, kResolve},
    {L::Script, "-99", "사용자가 모뎀 통신을 취소했습니다.", M::Unclear, kMidSession},
    {L::Script, "890", "다이얼 횟수 제한에 이르렀습니다.", M::No, "잠시 후 다시 하십시오."},

    {L::Ppp, "1", "PPP 접속 작업을 마쳤습니다.", M::No, kNothing},
    {L::Ppp, "-666", "PPP 접속 프로그램(ppp)이 설치되어 있지 않습니다.", M::No,
     "ppp 패키지를 설치하십시오."},
    {L::Ppp, "-777", "PPP 접속 설정이 모자랍니다.", M::No,
     "통신 설정의 PPP 접속 항목을 채우십시오."},
    {L::Ppp, "-888", "PPP 접속에 실패했습니다(다른 접속이 이미 쓰고 있을 수 있습니다).", M::No,
     "전화선과 모뎀, 다른 PPP 접속을 확인하고 다시 하십시오."},

    {L::Stage, "0", "송신 파일의 어떤 부분도 나가지 않았습니다.", M::No, "다시 보내면 됩니다."},
    {L::Stage, "1", "송신 파일이 나가기 시작했으나 호스트의 확인이 오지 않았습니다.", M::Unclear,
     kResolve},
    {L::Stage, "2", "호스트가 송신 파일을 받았습니다.", M::Yes,
     "은행의 결과를 기다려 수신하십시오."},

    {L::Bank, "0000", "이체되었습니다.", M::Yes, kNothing},
    {L::Bank, "0001", "잔액이 모자라 이체되지 않았습니다.", M::No,
     "세대에 알리고, 불능자료를 복사해 다음 이체에 다시 보내십시오."},
    {L::Bank, "0002", "계좌번호가 틀려 이체되지 않았습니다.", M::No,
     "세대의 계좌번호를 확인해 고치고, 불능자료를 복사해 다시 보내십시오."},
    {L::Bank, "0003", "해지된 계좌라 이체되지 않았습니다.", M::No,
     "세대에 새 계좌를 받아 고친 뒤 다시 보내십시오."},
    {L::Bank, "0004", "거래가 정지된 계좌라 이체되지 않았습니다.", M::No,
     "세대에 알리고 다른 계좌를 받으십시오."},
    {L::Bank, "0005", "예금주가 달라 이체되지 않았습니다.", M::No, kResend},
    {L::Bank, "0006", "주민등록번호(납부자번호)가 달라 이체되지 않았습니다.", M::No, kResend},
    {L::Bank, "0007", "출금에 동의하지 않은 계좌라 이체되지 않았습니다.", M::No,
     "세대에 출금 동의(자동이체 신청)를 받으십시오."},
    {L::Bank, "0008", "압류되었거나 지급이 정지된 계좌라 이체되지 않았습니다.", M::No,
     "세대에 알리고 다른 방법으로 받으십시오."},
    {L::Bank, "0009", "이체일자가 잘못되어 이체되지 않았습니다.", M::No,
     "이체일자를 고쳐 다시 보내십시오."},
    {L::Bank, "0010", "이체금액이 잘못되어 이체되지 않았습니다.", M::No,
     "금액을 확인해 고친 뒤 다시 보내십시오."},
    {L::Bank, "0011", "은행코드가 잘못되어 이체되지 않았습니다.", M::No,
     "은행코드를 고쳐 다시 보내십시오."},
    {L::Bank, "0099", "은행이 처리하지 못했습니다.", M::No, "은행에 이유를 문의하십시오."},
};

// The table keeps UTF-8 bytes, and QString::fromUtf8 is where they become text.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

}  // namespace

// The span views the static array, so it stays valid for the whole run of the program.
std::span<const TCodeExplanation> CodeExplanations() {
    return kTable;
}

// For example, a Send code of " 12 " is trimmed to "12", which parses as 12 > 0, so the key
// becomes "1" and the "sent" entry is found. "-1" is not above zero and keeps its own entry. "abc"
// parses as 0 with number false, stays unchanged, finds nothing and yields nullopt. A List code of
// "5" is never folded, so it also yields nullopt.
std::optional<TCodeExplanation> ExplainCode(TCodeList list, const QString& code) {
    QString key = code.trimmed();
    // A send or receive counts its files: every count above zero reads alike.
    bool number = false;
    // toInt runs before number is read, because the && operands are evaluated left to right. Both
    // tests are needed, since toInt returns 0 on text that does not parse.
    if ((list == TCodeList::Send || list == TCodeList::Receive) && key.toInt(&number) > 0 && number)
        key = QStringLiteral("1");
    for (const TCodeExplanation& entry : kTable)
        if (entry.list == list && key == QLatin1String(entry.code)) return entry;
    return std::nullopt;
}

// The names are indexed by enum value, so their order must follow the order of TCodeList.
QString CodeListName(TCodeList list) {
    static const char* const kNames[] = {
        "통신 준비",        "송신 결과",     "수신 결과", "송신결과 조회", "호스트 통신",  "송수신",
        "수신 자료 나누기", "모뎀 스크립트", "PPP 접속",  "송신 단계",     "은행 결과코드"};
    // Bank is the last enumerator, so a list added without a name fails to compile. The assert
    // checks only the count, not the order.
    static_assert(std::size(kNames) == std::size_t(TCodeList::Bank) + 1);
    return Utf8(kNames[int(list)]);
}

// The switch covers all three values; the empty return is reached only for a value outside the
// enumerators.
QString MoneyMovedText(TMoneyMoved money) {
    switch (money) {
        case TMoneyMoved::No:
            return Utf8("이 일로 출금된 돈은 없습니다.");
        case TMoneyMoved::Unclear:
            return Utf8("은행이 자료를 받았는지 알 수 없습니다. 출금되었을 수 있습니다.");
        case TMoneyMoved::Yes:
            return Utf8("은행이 처리했거나 처리합니다.");
    }
    return {};
}

// The line carries the code as given, untrimmed and unfolded. So Send "3" prints "3" followed by
// the texts of the entry for "1", and an unknown code prints as it was passed in.
QString ExplanationLine(TCodeList list, const QString& code) {
    const std::optional<TCodeExplanation> entry = ExplainCode(list, code);
    if (!entry)
        return Utf8("%1 %2: 이 프로그램이 모르는 코드입니다. 공급사에 문의하십시오.")
            .arg(CodeListName(list), code);
    // The multi-argument arg fills %1 to %5 in a single pass, so a percent sign inside a table
    // text is never substituted again.
    return Utf8("%1 %2: %3 %4 %5")
        .arg(CodeListName(list), code, Utf8(entry->what), MoneyMovedText(entry->money),
             Utf8(entry->todo));
}

}  // namespace wardbank
