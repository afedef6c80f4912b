#pragma once
// The protocol of one session with the EDI host, without a socket: bytes for the host come
// out of Output(), bytes from the host go into Feed(), split anywhere. Each step (key
// exchange, login, a request, a file transfer, logout) is started by the caller and runs until
// the engine is idle again or has failed; SessionError says why it failed. Waits, time-outs
// and cancellation belong to the adapter, which reports them through the On... calls.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "keelbox/crypto/session_cipher.h"
#include "keelbox/frame/result_codes.h"
#include "keelbox/session/documents.h"
#include "keelbox/session/packet_reader.h"
#include "keelbox/session/session_progress.h"

namespace keelbox {

// A server key longer than this is not read at all (a usable one is 258 bytes).
inline constexpr std::size_t kMaxServerKeyBytes = 4096;

// A fetched file is written under this name of the session folder and takes its fixed name
// only once it is complete, so a download never truncates a file of the name the host
// announced, nor the older file of the fixed name, and an interrupted one leaves nothing.
inline constexpr std::string_view kFetchWorkFile = "RECVFILE.TMP";

class SessionEngine {
public:
    enum class State {
        Idle,                // between steps
        AwaitKeyReply,       // named reply to GET_SERVERKEY
        AwaitServerKey,      // K raw bytes of the host's public key
        AwaitSessionKeyAck,  // acknowledgement of SEND_SESSIONKEY
        AwaitEnvelopeAck,    // acknowledgement of the envelope
        AwaitLoginAck,
        AwaitRequestReply,  // named reply to a message or result-list request
        AwaitSendAck,       // acknowledgement of the send-message request
        SendingFile,        // file pieces go out through Output()
        AwaitFileAck,       // acknowledgement of the sent file
        ReceivingFile,      // S raw bytes into the session folder
        AwaitReceiptAck,    // the host's acknowledgement after ours
        AwaitLogoutReply,
        Failed,
    };

    // What the engine is waiting for, which decides the error of a wait that runs out.
    enum class Wait { None, PacketTag, PacketLength, PacketPayload, ServerKey, FileData };

    explicit SessionEngine(CSessionCipher& cipher, SessionProgress* progress = nullptr);
    ~SessionEngine();
    SessionEngine(const SessionEngine&) = delete;
    SessionEngine& operator=(const SessionEngine&) = delete;

    // User ID and password as CP949 bytes, the form the library keeps its settings in (a
    // stored password is unscrambled to the bytes it was scrambled from); they go on the wire
    // unchanged, as do the request fields and the kind code. The folder of the step's files.
    void SetUser(std::string userId, std::string password, std::filesystem::path folder);
    void SetAppTypeCode(std::string appTypeCode) { appTypeCode_ = std::move(appTypeCode); }
    void SetProgress(SessionProgress* progress) { progress_ = progress; }

    // A new connection: encryption off, nothing pending, no error.
    void Reset();

    // Steps; each needs the engine idle (or failed) and clears SessionError first.
    void StartKeyExchange();
    void StartLogin();
    void StartSendFile(const std::filesystem::path& file);
    void StartReceiveRequest(const RequestFields& fields);
    void StartDeliveryResultsRequest(const RequestFields& fields);
    void StartReceiptResultsRequest(const RequestFields& fields);
    // Fetches the file the last named reply announced into the folder, under kFetchWorkFile.
    void StartFetchFile();
    // Acknowledges a received batch and checks the host's acknowledgement.
    void StartReceiptAcknowledgement();
    void StartLogout();
    // Gives the fetched file its fixed name in its folder, replacing an older file of that
    // name; false with -2046, and the fetched file is removed.
    [[nodiscard]] bool RenameFetchedFile(std::string_view fixedName);

    // Bytes for the host. While a file is sent, the next piece appears once the previous one
    // is consumed.
    bool HasOutput() const { return outPos_ < output_.size(); }
    std::string_view Output() const { return std::string_view(output_).substr(outPos_); }
    void ConsumeOutput(std::size_t count);
    // True while file pieces go out; the adapter checks for a cancel before each piece.
    bool SendingFile() const { return state_ == State::SendingFile; }

    // Bytes from the host; every byte is kept, those beyond the current step wait for the
    // next one.
    void Feed(std::string_view bytes);
    bool WantsInput() const { return CurrentWait() != Wait::None && !HasOutput(); }
    Wait CurrentWait() const;
    // Changes whenever a new wait begins or file data arrives: the adapter restarts its
    // time-out then.
    std::uint64_t WaitCount() const { return reader_.WaitCount() + fileWaits_; }

    // What the adapter saw.
    void OnTimeout();
    void OnPeerClosed();
    void OnReadError(int socketError);
    void OnWriteError(int socketError);
    void Cancel();
    // A failure the adapter found itself (connecting, for instance).
    void Fail(int code, int socketError = 0, std::string text = {});
    // The same for a host the adapter gives up on: nothing still pending goes out to it.
    void GiveUp(int code, int socketError = 0, std::string text = {});

    State GetState() const { return state_; }
    bool Busy() const { return state_ != State::Idle && state_ != State::Failed; }
    // True when the last step ended well; a refused file size fails the step with
    // SessionError left at 0.
    bool StepSucceeded() const { return state_ == State::Idle && stepOk_; }
    const SessionError& Error() const { return error_; }
    bool Encrypted() const { return encrypted_; }

    // The last named reply (UTF-8) and whether it said that nothing waits.
    const std::string& ReplyFileName() const { return replyFileName_; }
    const std::string& ReplyFileSize() const { return replyFileSize_; }
    bool NothingWaits() const { return nothingWaits_; }
    const std::filesystem::path& FetchedFile() const { return fetchedPath_; }

private:
    void BeginStep();
    void Finish();
    void Process();
    void HandlePacket(const std::string& document);
    void HandleServerKey(const std::string& key);
    void ReceiveFileBytes();
    void FinishFetch();
    void StartRequest(const std::string& document, std::string expectedName,
                      std::string alsoExpected = {});
    void SendDocument(const std::string& document);
    void SendAcknowledgement();
    void SendRefusal(std::string_view code, std::string_view utf8Message);
    void ExpectPacket(State next);
    bool CheckAcknowledgement(const std::string& document);
    // The reply must carry the name, or alsoName when that is not empty.
    bool CheckNamedReply(const std::string& document, std::string_view name,
                         std::string_view alsoName = {});
    void BeginSendingFile();
    void RefillFilePiece();
    void CloseFiles(bool removeFetched);
    std::FILE* OpenFile(const std::filesystem::path& path, const char* mode);
    // The library's own texts (UTF-8 in the source) as they go on the wire.
    static std::string Wire(std::string_view utf8);

    CSessionCipher& cipher_;
    SessionProgress* progress_;
    std::string userId_;
    std::string password_;
    std::filesystem::path folder_;
    std::string appTypeCode_;

    State state_ = State::Idle;
    bool stepOk_ = true;
    bool encrypted_ = false;
    SessionError error_;
    PacketReader reader_;
    std::string inbox_;
    std::size_t inPos_ = 0;
    std::string output_;
    std::size_t outPos_ = 0;

    std::string expectedName_;
    std::string alsoExpectedName_;
    std::string replyFileName_;
    std::string replyFileSize_;
    bool nothingWaits_ = false;

    // File transfer.
    std::FILE* file_ = nullptr;
    std::vector<char> fileBuffer_;  // the stream buffer of file_
    std::filesystem::path sendPath_;
    std::filesystem::path fetchedPath_;
    std::uint64_t fileTotal_ = 0;
    std::uint64_t fileDone_ = 0;
    std::size_t pieceSize_ = 0;
    std::uint64_t fileWaits_ = 0;
    bool transferShown_ = false;
    bool fetching_ = false;  // the fetched file is removed if the step fails
};

}  // namespace keelbox
