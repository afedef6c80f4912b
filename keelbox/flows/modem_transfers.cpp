/*
 * Carries out the file-moving commands of a modem script. Run hands a script line to SendFile,
 * ReceiveFile, ReceiveResult or a notice Request. Each of these checks the line, sends a short
 * text request through Exchange, which repeats it on NAK, and on the go-ahead answer starts a port
 * transfer through Move. Results land in the CallOutcome held by the interpreter, and messages go
 * to the script host. A confirmed send, and a send-and-receive whose send succeeded, chain a
 * delivery-result Request when result checking is on.
 */
#include "keelbox/flows/modem_transfers.h"

#include <cstdio>
#include <system_error>

#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/message_router.h"
#include "platform/serial/file_transfer.h"

namespace keelbox {
namespace {

namespace fs = std::filesystem;

// Pauses before requests and transfers: one second to settle the line, three seconds after a
// result go-ahead, and five seconds before a result or notice request.
constexpr ModemMillis kSettle{1000};
constexpr ModemMillis kResultSettle{3000};
constexpr ModemMillis kRequestSettle{5000};
constexpr const char* kBatchFile = "EDIBATCH";

// Example: 7 gives "07"; values of two or more digits keep all their digits.
std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Only the last two digits of a year with three or more digits are kept, so 2024-03-05 09:07 gives
// "2403050907".
std::string ConditionTimeWord(const ConditionTime& t) {
    const std::string year = std::to_string(t.year);
    return (year.size() > 2 ? year.substr(2) : year) + TwoDigits(t.month) + TwoDigits(t.day) +
           TwoDigits(t.hour) + TwoDigits(t.minute);
}

bool FileExists(const fs::path& file) {
    std::error_code ec;
    // The error_code overload turns a failed status query into false instead of an exception.
    return fs::is_regular_file(file, ec);
}

}  // namespace

// Each word starts with a space so the result can be appended straight onto a request. Example:
// NotReceived, period on from 2024-03-03 09:07 to 2024-03-05 09:07 and partner "ABC" gives " s1
// time:2403030907-2403050907 addr:ABC".
std::string ConditionWords(const ReceiveConditions& conditions) {
    std::string words;
    switch (conditions.status) {
        case StatusChoice::NotReceived:
            words = " s1";
            break;
        case StatusChoice::Received:
            words = " s3";
            break;
        case StatusChoice::Both:
            words = " s2";
            break;
    }
    if (conditions.periodOn)
        words +=
            " time:" + ConditionTimeWord(conditions.from) + "-" + ConditionTimeWord(conditions.to);
    if (!conditions.partnerId.empty())
        words += " addr:" + conditions.partnerId.substr(0, kPartnerIdLimit);
    if (!conditions.documentName.empty())
        words += " msg:" + conditions.documentName.substr(0, kDocumentNameLimit);
    return words;
}

ModemTask<int> ModemTransfers::Run(const ScriptLine& line) {
    switch (line.command) {
        case ScriptCommand::SendFile:
            co_return co_await SendFile(line);
        case ScriptCommand::ReceiveFile:
            co_return co_await ReceiveFile(line);
        case ScriptCommand::ReceiveResult:
            co_return co_await ReceiveResult(line);
        case ScriptCommand::Information:
            // The notice request's own result is ignored, and the script always goes on.
            co_await Request(RequestMode::Notice);
            co_return script_result::kDone;
        default:
            co_return script_result::kDone;
    }
}

ModemTask<int> ModemTransfers::Exchange(std::string request, std::vector<std::string> answers,
                                        int& naks) {
    // The last answer is taken as the NAK. The request goes out again until the caller's counter
    // passes kNakBudget. With a budget of 3 and a fresh counter, five sends in a row can get NAK
    // before the NAK index is returned.
    const int nak = static_cast<int>(answers.size()) - 1;
    for (;;) {
        const int found = co_await interpreter_.SendAndWait(request, answers);
        // A wait that finds no answer returns -1 at once, without a repeat.
        if (found != nak || naks > kNakBudget) co_return found;
        ++naks;
    }
}

ModemTask<bool> ModemTransfers::Move(PortRequest request) {
    // The enableClose hook, when set, is told false before the transfer and true after it,
    // whatever the transfer's result.
    EnableClose(false);
    const int state = co_await port_.Transfer(std::move(request));
    EnableClose(true);
    co_return state == platform::serial::kTransferDone;
}

ModemTask<int> ModemTransfers::SendFile(const ScriptLine& line) {
    // The merged file in the out folder is the only file sent; without it the command does nothing
    // and the script goes on.
    const fs::path file = settings_.outFolder / std::string(envelope::kMergedFile);
    if (!FileExists(file)) co_return script_result::kDone;
    Report(ScriptReport::Information, "EDI 송신시작...");
    if (!co_await interpreter_.LineCheck()) {
        Report(ScriptReport::Error, "통신이 단절되었습니다. 재시도 하십시요.[ES:송신 실패]");
        co_return script_result::kDone;
    }
    // Both buffers are emptied and the line left for a second, so stale bytes cannot match the
    // answers waited for next.
    port_.ClearInput();
    port_.ClearOutput();
    co_await port_.Pause(kSettle);
    if (port_.Cancelled()) co_return script_result::kDone;
    // The line must carry at least one argument, although the send does not use its value.
    if (!line.Has(0)) {
        Report(ScriptReport::Error, "스크립트 파일오류입니다. [ES:송신실패]");
        co_return script_result::kDone;
    }
    int naks = 0;
    std::vector<std::string> versionAnswers{"ACK", "NAK"};
    // naks is shared with the SZ exchange in SendAfterVersion, so NAKs here reduce the repeats
    // left there.
    const int version =
        co_await Exchange(std::string("VERSION1\r"), std::move(versionAnswers), naks);
    if (version < 0) {
        Report(ScriptReport::ErrorWithIcon, "서버에서 응답이 없습니다.[ES:송신실패]");
        co_return script_result::kUnconfirmed;
    }
    // ACK means the host will confirm the upload. Any other answer, including a NAK once the
    // budget is spent, sends without confirmation, and the command then ends with kUnconfirmed.
    const bool confirmed = version == 0;
    if (confirmed)
        Report(ScriptReport::Information, "송신결과확인 설정");
    else
        Report(ScriptReport::ListLine, "송신결과확인 미설정 ");
    co_return co_await SendAfterVersion(file, confirmed, naks);
}

ModemTask<int> ModemTransfers::SendAfterVersion(const fs::path& file, bool confirmed, int& naks) {
    // The starting result follows the version answer; only a refused or unanswered confirmation
    // changes it, to kUploadRefused.
    int result = confirmed ? script_result::kDone : script_result::kUnconfirmed;
    std::vector<std::string> uploadAnswers{"ACK", "NAK"};
    const int upload = co_await Exchange(std::string("SZ\r"), std::move(uploadAnswers), naks);
    if (upload < 0) {
        Report(ScriptReport::Error, "서버에서 응답이 없습니다.[ES:송신실패]");
        co_return result;
    }
    // Index 1 is the NAK, returned once the budget is spent.
    if (upload == 1) {
        Report(ScriptReport::Error, "서버와 송신을 진행할수 없습니다.[ES:송신실패]");
        co_return result;
    }
    if (port_.Cancelled()) co_return result;
    if (!FileExists(file)) {
        Report(ScriptReport::Error,
               Format("전송파일(%s) 존재 하지않습니다. [ES:송신실패]", file.string().c_str()));
        co_return result;
    }
    if (hooks_.uploadBegan) hooks_.uploadBegan();
    const bool moved = co_await Move(PortRequest::Transfer(PortRequest::Kind::SendFile, file));
    if (port_.Cancelled()) co_return result;

    int answer = -1;
    if (confirmed) {
        std::vector<std::string> confirmations{"UPLOADOK", "UPLOADFAIL1", "UPLOADFAIL2"};
        // After the transfer the host is sent "|" and asked for its verdict, whether or not the
        // transfer itself ended well.
        answer = co_await interpreter_.SendAndWait(std::string("|"), std::move(confirmations));
        switch (answer) {
            case 0:
                if (hooks_.uploadAcknowledged) hooks_.uploadAcknowledged();
                Report(ScriptReport::Information, "전송 성공 !");
                Outcome().sent = true;
                if (settings_.resultCheck && settings_.kind == OpKind::Send)
                    co_await Request(RequestMode::Result);
                break;
            case 1:
                Report(ScriptReport::ErrorWithIcon,
                       "파일전송에 실패하였습니다. 재전송하여 주십시오.[ES:송신실패]");
                result = script_result::kUploadRefused;
                break;
            case 2:
                Report(ScriptReport::ErrorWithIcon,
                       "파일헤더정보 오류. 헤더수정후 재전송하십시오.[ES:송신실패]");
                result = script_result::kUploadRefused;
                break;
            default:
                Report(ScriptReport::ErrorWithIcon,
                       "서버에서 응답이 없습니다. 송신결과 미확인.[ES:송신실패]");
                result = script_result::kUploadRefused;
                break;
        }
    }
    EnableClose(true);
    // A failed transfer clears sent even when the host confirmed the upload.
    if (!moved) {
        Report(ScriptReport::Error, "송신작업중 오류가 발생하였습니다.[ES:송신실패]");
        Outcome().sent = false;
        co_return result;
    }
    // Only a confirmed upload is ever marked as sent; here it also needs the byte count of the
    // last transfer to equal the file size.
    if (confirmed && answer == 0) {
        const TransferEnd& end = port_.LastTransfer();
        if (end.bytes == end.fileSize) {
            Report(ScriptReport::Information, "송신 완료 !");
            Outcome().sent = true;
            if (settings_.resultCheck && settings_.kind == OpKind::Send)
                co_await Request(RequestMode::Result);
            co_await interpreter_.LineCheck();
        } else {
            Report(ScriptReport::Error, "송신작업중 오류가 발생하였습니다.[ESF:송신실패]");
            Outcome().sent = false;
        }
    }
    co_return result;
}

ModemTask<int> ModemTransfers::ReceiveFile(const ScriptLine& line) {
    Report(ScriptReport::Information, "EDI 수신준비...");
    const fs::path& folder = settings_.receiveFolder;
    // The line needs a second argument, which names what the receive request asks for.
    if (!line.Has(1)) {
        Report(ScriptReport::Error, "스크립트 파일오류입니다. [ES: RCVFILE]");
        co_return script_result::kDone;
    }
    if (!co_await interpreter_.LineCheck()) {
        Report(ScriptReport::Error, "통신이 단절되었습니다. 재시도 하십시요.[ES:수신 실패]");
        co_return script_result::kDone;
    }
    // Example: argument "X" with compression on gives "RZ X comp:1"; a re-receive then appends the
    // condition words, as in "RZ X comp:1 s3 addr:ABC".
    std::string request = "RZ " + line.arguments[1] + " comp:" + (settings_.compress ? "1" : "0");
    if (settings_.kind == OpKind::ReReceive) request += settings_.conditionWords;
    request += "\r";
    if (port_.Cancelled()) co_return script_result::kDone;
    int naks = 0;
    std::vector<std::string> answers{"ACK", "NOMSG", "NAK"};
    switch (co_await Exchange(request, std::move(answers), naks)) {
        case 0:
            break;
        case 1:
            Report(ScriptReport::Error, "수신받을 EDI문서가 없습니다.");
            Outcome().nothingToReceive = true;
            co_return script_result::kDone;
        case 2:
            Report(ScriptReport::Error, "서버와 수신을 진행할수 없습니다.[ES]");
            co_return script_result::kDone;
        default:
            Report(ScriptReport::Error, "서버에서 응답이 없습니다.[ES]");
            co_return script_result::kDone;
    }
    // The go-ahead ACK is written only after a one-second pause and emptied buffers, and the
    // transfer starts right after it.
    co_await port_.Pause(kSettle);
    port_.ClearInput();
    port_.ClearOutput();
    port_.Write("ACK\r");
    if (co_await Move(PortRequest::Transfer(PortRequest::Kind::ReceiveFiles, folder))) {
        Report(ScriptReport::Information, "수신작업성공.");
        Outcome().received = true;
        co_await interpreter_.LineCheck();
    } else {
        Report(ScriptReport::Error, "수신작업중 오류가 발생하였습니다.[ES]");
        Outcome().received = false;
        std::error_code ec;
        // After a failed receive the EDIBATCH file is removed from the receive folder; a missing
        // file is no error here.
        fs::remove(folder / kBatchFile, ec);
    }
    // A send-and-receive fetches the delivery result after its receive part, and only when the
    // earlier send in this call was marked sent.
    if (settings_.resultCheck && settings_.kind == OpKind::SendReceive && Outcome().sent) {
        co_await Request(RequestMode::Result);
        co_await interpreter_.LineCheck();
    }
    co_return script_result::kDone;
}

ModemTask<int> ModemTransfers::ReceiveResult(const ScriptLine& line) {
    Report(ScriptReport::ListLine, "배달상황 수신준비중입니다...");
    if (!line.Has(1)) {
        Report(ScriptReport::Error, "스크립트 파일오류입니다. [ES: RCVRSLT]");
        co_return script_result::kDone;
    }
    if (!co_await interpreter_.LineCheck()) {
        Report(ScriptReport::Error, "통신이 단절되었습니다. 재시도 하십시요.[ES:결과수신 실패]");
        co_return script_result::kDone;
    }
    // Both script arguments form the request. A chosen result receive adds the condition words,
    // and an all-result receive asks for both states with " s2".
    std::string request = line.arguments[0] + " " + line.arguments[1];
    if (settings_.kind == OpKind::ResultSelect)
        request += settings_.conditionWords;
    else if (settings_.kind == OpKind::ResultAll)
        request += " s2";
    request += "\r";
    if (port_.Cancelled()) co_return script_result::kDone;
    int naks = 0;
    // Here "|" is the go-ahead answer in place of ACK.
    std::vector<std::string> answers{"|", "NOMSG", "NAK"};
    switch (co_await Exchange(request, std::move(answers), naks)) {
        case 0:
            break;
        case 1:
            Report(ScriptReport::Error, "수신받을 배달상황이 없습니다.");
            Outcome().nothingToReceive = true;
            co_return script_result::kDone;
        case 2:
            Report(ScriptReport::Error, "서버와 수신을 진행할수 없습니다. 재수신 하십시오![ES]");
            co_return script_result::kDone;
        default:
            Report(ScriptReport::Error, "서버에서 응답이 없습니다. 재수신 하십시오![ES]");
            co_return script_result::kDone;
    }
    port_.ClearInput();
    port_.ClearOutput();
    port_.Write("ACK\r");
    // Unlike a data receive, the ACK goes out first and the transfer starts after a three-second
    // pause.
    co_await port_.Pause(kResultSettle);
    const PortRequest receive =
        PortRequest::Transfer(PortRequest::Kind::ReceiveFiles, settings_.resultFolder);
    if (co_await Move(receive)) {
        Outcome().resultReceived = true;
        co_await interpreter_.LineCheck();
    } else {
        Outcome().resultReceived = false;
        Report(ScriptReport::Error, "배달상황 수신중 중단되었습니다. 재수신 하십시오![ES]");
    }
    co_return script_result::kDone;
}

ModemTask<int> ModemTransfers::Request(RequestMode mode) {
    const bool notice = mode == RequestMode::Notice;
    if (!notice) Report(ScriptReport::ListLine, "송신결과를 요청하고 있습니다...");
    // The result request asks for the "je" type in state s1, the not-yet-received state in
    // ConditionWords' mapping.
    const std::string request = notice ? "NTZ\r" : "NDZ je s1\r";
    co_await port_.Pause(kSettle);
    // The line is checked after a one-second pause. The request is written only after five more
    // seconds and emptied buffers.
    if (!co_await interpreter_.LineCheck()) {
        Report(ScriptReport::Error, "통신이 단절되었습니다. 다시한번 접속하여 주시기 바랍니다.");
        co_return 0;
    }
    co_await port_.Pause(kRequestSettle);
    port_.ClearInput();
    port_.ClearOutput();
    port_.Write(request);
    std::vector<std::string> answers{"ACK", "NOMSG", "NAK"};
    // A single wait, with none of the NAK repeats of Exchange; its time limit comes from the
    // interpreter.
    const int answer = co_await port_.Wait(std::move(answers), interpreter_.WaitTime());
    if (answer == 0) {
        port_.ClearInput();
        port_.ClearOutput();
        port_.Write("ACK\r");
        Report(ScriptReport::ListLine, notice ? "공지사항 수신중." : "송신결과 수신중.");
        const bool moved = co_await Move(
            PortRequest::Transfer(PortRequest::Kind::ReceiveFiles, settings_.resultFolder));
        if (notice) {
            Outcome().noticeReceived = moved;
            if (moved)
                Report(ScriptReport::Information, "공지사항 수신작업성공.");
            else
                Report(ScriptReport::Error, "공지사항 수신작업중 오류가 발생하였습니다.[ES]");
        } else {
            Outcome().resultReceived = moved;
            if (moved)
                Report(ScriptReport::Information, "결과 수신작업성공.");
            else
                Report(ScriptReport::Error, "결과 수신작업중 오류가 발생하였습니다.[ES]");
        }
    } else if (notice) {
        Outcome().noticeReceived = false;
    } else {
        Report(ScriptReport::Information,
               answer == 1 ? "송신결과가 없습니다." : "송신결과를 수신할수 없습니다.");
    }
    // Always 0; callers learn what happened only from CallOutcome.
    co_return 0;
}

}  // namespace keelbox
