/*
 * Loads the communications library once per process and wraps its calls. Every EdiCalls method
 * goes through the stored function pointers and records the operation kind and its result.
 * LastResultMessage turns that pair into the user's words. For a send-and-receive, the kind and
 * result that stay recorded are those of the part that failed.
 */
#include "client/edi/edi_calls.h"

#include <QLibrary>

#include "platform/text/cp949.h"

namespace wardbank {

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

QString KeelboxMissingMessage(const QString& detail) {
    return Text("통신 프로그램을 사용할 수 없어 송수신을 할 수 없습니다.\r\r") + detail;
}

std::optional<KeelboxApi> LoadKeelbox(const QString& programFolder, QString* failure) {
    // The library stays loaded for the life of the process, as a linked one would.
    static QLibrary* library = nullptr;
    const QString path = programFolder + KeelboxFileName();
    if (!library) {
        auto* candidate = new QLibrary(path);
        // A failed load deletes the candidate and leaves library null, so the next call tries
        // again.
        if (!candidate->load()) {
            if (failure)
                *failure = KeelboxMissingMessage(Text("파일을 열 수 없습니다: ") + path + " (" +
                                                 candidate->errorString() + ")");
            delete candidate;
            return std::nullopt;
        }
        library = candidate;
    }
    KeelboxApi api;
    // EnvSetup is taken without a check; a null pointer here only hides the settings window.
    api.EnvSetup = reinterpret_cast<KeelboxApi::RootCall>(library->resolve("EnvSetup"));
    struct Needed {
        const char* name;
        QFunctionPointer* slot;
    };
    QFunctionPointer send = nullptr, receive = nullptr, sendReceive = nullptr, reReceive = nullptr,
                     results = nullptr;
    const Needed needed[] = {{"Send", &send},
                             {"Receive", &receive},
                             {"SendReceive", &sendReceive},
                             {"ReReceive", &reReceive},
                             {"ResultReceiveNoDlg", &results}};
    // The first transfer export that is missing stops the whole load, and the message names it.
    // The library stays loaded.
    for (const Needed& n : needed) {
        *n.slot = library->resolve(n.name);
        if (!*n.slot) {
            if (failure)
                *failure = KeelboxMissingMessage(Text("필요한 기능이 없습니다: ") +
                                                 QString::fromLatin1(n.name) + " (" + path + ")");
            return std::nullopt;
        }
    }
    api.Send = reinterpret_cast<KeelboxApi::RootCall>(send);
    api.Receive = reinterpret_cast<KeelboxApi::RootCall>(receive);
    api.SendReceive = reinterpret_cast<KeelboxApi::SendReceiveCall>(sendReceive);
    api.ReReceive = reinterpret_cast<KeelboxApi::RootCall>(reReceive);
    api.ResultReceiveNoDlg = reinterpret_cast<KeelboxApi::RootCall>(results);
    api.LastSendStage = reinterpret_cast<KeelboxApi::StageCall>(library->resolve("LastSendStage"));
    return api;
}

QString LastResultMessage(int kind, int result) {
    // With no operation recorded, the result is ignored. A positive result names what succeeded,
    // and zero means there was nothing to transfer or the settings were cancelled. Negative values
    // map to one fixed message each, whatever the kind; only -10 depends on whether it came from a
    // receive.
    if (kind == kOpNone) return Text("오류없음");
    if (result > 0) {
        switch (kind) {
            case kOpSend:
                return Text("송신 완료");
            case kOpReceive:
            case kOpReReceive:
                return Text("수신 완료");
            case kOpResultReceive:
                return Text("송수신 결과 파일 수신 완료");
            case kOpSettings:
                return Text("정상 처리 되었습니다.");
        }
        return Text("?????");
    }
    if (result == 0) {
        switch (kind) {
            case kOpReceive:
            case kOpReReceive:
            case kOpResultReceive:
                return Text("수신할 파일이 없습니다");
            case kOpSend:
                return Text("송신할 파일이 없습니다");
            case kOpSettings:
                return Text("취소되었습니다.");
        }
        return Text("?????");
    }
    switch (result) {
        case -1:
        // -999 is also what EdiCalls records when an export is missing.
        case -999:
            return Text("처리가 중단되었습니다");
        case -10:
            return kind == kOpReceive ? Text("수신 자료 처리중 오류 발생")
                                      : Text("사용자 ID가 등록되어 있지 않습니다");
        case -20:
            return Text("디렉토리 설정이 되어 있지 않습니다");
        case -30:
            return Text("헤더 생성 오류 발생");
        case -40:
            return Text("헤더 검사 오류 발생");
        case -50:
            return Text("송신 파일 Merge 오류 발생");
        case -60:
            return Text("송신 파일 압축 오류 발생");
        case -777:
            return Text("프로그램 오류 발생 (Registry 관련)");
        case -888:
            return Text("비밀번호 기능 이용시 비밀번호 입력 실패");
    }
    return Text("?????");
}

EdiCalls::EdiCalls(KeelboxApi api, QString root)
    : api_(api), root_(platform::text::ToCp949(root.toStdString())) {}

bool EdiCalls::Call(int kind, KeelboxApi::RootCall call) {
    last_kind_ = kind;
    // A missing export records -999 without calling anything; only a positive result counts as
    // success.
    last_result_ = call ? call(root_.c_str()) : -999;
    return last_result_ > 0;
}

bool EdiCalls::EdiEnvSetup() {
    return Call(kOpSettings, api_.EnvSetup);
}
bool EdiCalls::EdiSend() {
    return Call(kOpSend, api_.Send);
}
bool EdiCalls::EdiReceive() {
    return Call(kOpReceive, api_.Receive);
}
bool EdiCalls::EdiReReceive() {
    return Call(kOpReReceive, api_.ReReceive);
}
bool EdiCalls::EdiResultReceive() {
    return Call(kOpResultReceive, api_.ResultReceiveNoDlg);
}

TSendReceiveOutcome EdiCalls::EdiSendReceive() {
    // If the library leaves these untouched, the -1 defaults mean neither part counts as done.
    int sendValue = -1, receiveValue = -1;
    last_kind_ = kOpSendReceive;
    last_result_ =
        api_.SendReceive ? api_.SendReceive(root_.c_str(), &sendValue, &receiveValue) : -999;
    TSendReceiveOutcome outcome;
    outcome.sent = sendValue >= 0;
    outcome.received = receiveValue >= 0;
    outcome.success = last_result_ > 0 && (outcome.sent || outcome.received);
    outcome.sendValue = sendValue;
    outcome.receiveValue = receiveValue;
    // A failed part becomes the last operation, the receive when both failed.
    if (!outcome.sent) {
        last_kind_ = kOpSend;
        last_result_ = sendValue;
    }
    // This is checked second, so a send of -20 with a receive of -1 leaves (kOpReceive, -1)
    // recorded.
    if (!outcome.received) {
        last_kind_ = kOpReceive;
        last_result_ = receiveValue;
    }
    return outcome;
}

}  // namespace wardbank
