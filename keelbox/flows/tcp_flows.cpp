#include "keelbox/flows/tcp_flows.h"

#include "keelbox/flows/operation.h"
#include "keelbox/frame/message_router.h"
#include "keelbox/receive/batch_split.h"

namespace keelbox {
namespace {

using namespace session_error;

FlowResult Failure(const CEdiSocket& socket) {
    FlowResult result;
    result.error = socket.Error();
    result.code = result.error.code;
    // A step that failed without naming a cause still failed.
    if (result.code == kSuccess) result.code = result.error.code = kReceiveFailed;
    return result;
}

FlowResult Stopped() {
    FlowResult result;
    result.code = kUserStopped;
    result.error.code = kUserStopped;
    return result;
}

// The steps of the three fetching flows, which differ only in their request, texts and the
// name the fetched file gets.
struct FetchPlan {
    const char* requestStatus;
    const char* fetchStatus;
    bool (CEdiSocket::*request)(const RequestFields&);
    std::string_view fixedName;
    bool acknowledge;
};

class FetchFlow {
public:
    FetchFlow(CEdiSocket& socket, FlowEnvironment& env) : socket_(socket), env_(env) {}

    FlowResult Run(const FetchPlan& plan, const RequestFields& fields) {
        if (Cancelled() || !socket_.Connect()) return End();
        Step(0, "암호화키를 확인하고 있습니다.");
        if (Cancelled() || !socket_.ExchangeKeys()) return End();
        Step(25, "고객ID와 비밀번호를 확인하고 있습니다.");
        if (Cancelled() || !socket_.Login()) return End();
        Step(30, plan.requestStatus);
        if (Cancelled() || !(socket_.*plan.request)(fields)) return End();
        int code = kFlowDone;
        if (socket_.NothingWaits()) {
            code = kFlowNothingWaits;
        } else {
            Step(40, plan.fetchStatus);
            if (Cancelled()) return End();
            if (!socket_.FetchFile()) {
                // A file of size 0 was refused to the host: no batch, but no session fault.
                if (socket_.Error().code != kSuccess) return End();
                return Logout(code);
            }
            if (!socket_.RenameFetchedFile(plan.fixedName)) return End();
            // From here the whole file is on disk. Should the acknowledgement or the logout
            // fail, it is still taken: the host may already count its documents as fetched
            // and never hand them out again. Should it not, they come again, and the caller
            // recognises a document it has already applied.
            if (plan.acknowledge) {
                Step(92, "수신결과를 호스트에 전달중입니다.");
                socket_.AcknowledgeReceipt();
            }
            return LogoutAfterTaking(code);
        }
        return Logout(code);
    }

private:
    bool Cancelled() {
        stopped_ = env_.cancelled && env_.cancelled();
        return stopped_;
    }

    void Step(int percent, const std::string& status) {
        env_.progress.Percent(percent);
        env_.progress.Status(status);
    }

    FlowResult Logout(int code) {
        Step(95, Format("%s 호스트와 접속 단절중입니다.", socket_.HostName().c_str()));
        if (Cancelled() || !socket_.Logout()) return End();
        socket_.Close();
        env_.progress.Percent(100);
        FlowResult result;
        result.code = code;
        return result;
    }

    // The logout of a session whose file is already taken: its failure changes nothing.
    FlowResult LogoutAfterTaking(int code) {
        Step(95, Format("%s 호스트와 접속 단절중입니다.", socket_.HostName().c_str()));
        socket_.Logout();
        socket_.Close();
        env_.progress.Percent(100);
        FlowResult result;
        result.code = code;
        return result;
    }

    FlowResult End() { return stopped_ ? Stopped() : Failure(socket_); }

    CEdiSocket& socket_;
    FlowEnvironment& env_;
    bool stopped_ = false;
};

}  // namespace

FlowResult RunSendFlow(CEdiSocket& socket, FlowEnvironment& /*env*/,
                       const std::filesystem::path& sendFile) {
    if (!socket.Connect() || !socket.ExchangeKeys() || !socket.Login() ||
        !socket.SendFile(sendFile))
        return Failure(socket);
    // The host acknowledged the file: it has it, whatever the logout does. Reporting the send
    // as failed here would have the caller send the same documents again.
    RecordSendStage(SendStage::Acknowledged);
    socket.Logout();
    socket.Close();
    return FlowResult{};
}

FlowResult RunReceiveFlow(CEdiSocket& socket, FlowEnvironment& env, const RequestFields& fields) {
    const FetchPlan plan{"파일수신을 요청중입니다.", "EDI파일 수신시작...",
                         &CEdiSocket::RequestReceive, kBatchName, true};
    return FetchFlow(socket, env).Run(plan, fields);
}

FlowResult RunDeliveryResultsFlow(CEdiSocket& socket, FlowEnvironment& env,
                                  const RequestFields& fields) {
    const FetchPlan plan{"배달결과 파일을 요청중입니다.", "결과파일 수신시작...",
                         &CEdiSocket::RequestDeliveryResults, kDeliveryListName, false};
    return FetchFlow(socket, env).Run(plan, fields);
}

FlowResult RunReceiptResultsFlow(CEdiSocket& socket, FlowEnvironment& env,
                                 const RequestFields& fields) {
    const FetchPlan plan{"수신결과 파일을 요청중입니다.", "결과파일 수신시작...",
                         &CEdiSocket::RequestReceiptResults, kReceiptListName, false};
    return FetchFlow(socket, env).Run(plan, fields);
}

bool RunLoginCheck(CEdiSocket& socket) {
    const bool ok = socket.Connect() && socket.ExchangeKeys() && socket.Login() && socket.Logout();
    socket.Close();
    return ok;
}

}  // namespace keelbox
