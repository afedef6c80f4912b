#pragma once
// The client's calls into the communications library: the library is loaded by name from
// the program folder, each call records what it was and what it returned, and
// LastResultMessage gives the words for that result.

#include <QString>
#include <memory>
#include <optional>

namespace wardbank {

// The library's exports the client uses. EnvSetup may be absent: the settings window is then
// unavailable, while transfers still work.
struct KeelboxApi {
    using RootCall = int (*)(const char* root);
    using SendReceiveCall = int (*)(const char* root, int* sendResult, int* receiveResult);
    RootCall EnvSetup = nullptr;
    RootCall Send = nullptr;
    RootCall Receive = nullptr;
    SendReceiveCall SendReceive = nullptr;
    RootCall ReReceive = nullptr;
    RootCall ResultReceiveNoDlg = nullptr;
    // How far the last send's upload got; a library without it says nothing of that.
    using StageCall = int (*)();
    StageCall LastSendStage = nullptr;
};

// The library file's name in the program folder.
inline QString KeelboxFileName() {
    return QStringLiteral("libkeelbox.so");
}

// Loads the library from the program folder and finds its exports. Nothing when the library
// or one of the transfer exports is missing; failure then holds the message for the user.
std::optional<KeelboxApi> LoadKeelbox(const QString& programFolder, QString* failure);

// The message shown when the library cannot be used.
QString KeelboxMissingMessage(const QString& detail);

// What LastOpKind says.
enum TOpKind : int {
    kOpNone = 0,
    kOpSend = 1,
    kOpReceive = 2,
    kOpSendReceive = 3,
    kOpReReceive = 4,
    kOpResultReceive = 5,
    kOpSettings = 6,
};

// The words for a (kind, result) pair; "?????" for pairs nobody named.
QString LastResultMessage(int kind, int result);

// Outcome of EdiSendReceive.
// The receive's result when the received batch could not be split into its documents.
inline constexpr int kResultSplitFailed = -10;

struct TSendReceiveOutcome {
    bool success = false;
    bool sent = false;
    bool received = false;
    int sendValue = -1, receiveValue = -1;  // as the library filled them in
};

class EdiCalls {
public:
    // root: the registry root the library finds the configuration under.
    EdiCalls(KeelboxApi api, QString root);

    bool HasEnvSetup() const { return api_.EnvSetup != nullptr; }
    bool EdiEnvSetup();
    bool EdiSend();
    bool EdiReceive();
    TSendReceiveOutcome EdiSendReceive();
    bool EdiReReceive();
    bool EdiResultReceive();

    // How far the upload of the last send got (0 nothing left, 1 began, 2 acknowledged);
    // nothing when the library cannot say.
    std::optional<int> LastSendStage() const {
        if (!api_.LastSendStage) return std::nullopt;
        return api_.LastSendStage();
    }

    int LastOpKind() const { return last_kind_; }
    int LastOpResult() const { return last_result_; }
    QString LastResultMessage() const {
        return wardbank::LastResultMessage(last_kind_, last_result_);
    }

private:
    bool Call(int kind, KeelboxApi::RootCall call);

    KeelboxApi api_;
    std::string root_;  // CP949, as the library takes it
    int last_kind_ = kOpNone;
    int last_result_ = 0;
};

}  // namespace wardbank
