/*
 * Runs the session protocol as a byte-in, byte-out state machine. Each Start call here clears the
 * step with BeginStep, queues a document into output_ through SendDocument, sets the awaited State
 * with ExpectPacket and runs Process over input already kept. Feed appends host bytes to inbox_.
 * Process pulls units through reader_, decrypting them once encrypted_ is set, and passes them to
 * HandlePacket, which moves state_ on or calls Fail. The adapter's reports choose an error code
 * from CurrentWait, so the same time-out means different things while a length, payload, key or
 * file is awaited.
 */
#include "keelbox/session/session_engine.h"

#include "keelbox/session/element_reader.h"
#include "keelbox/session/packet_framing.h"
#include "platform/net/tcp.h"
#include "platform/text/cp949.h"

namespace keelbox {
namespace {

using namespace session_error;

// ToBytes copies the span into a string; AsSpan only views the text, which must outlive the span's
// use.
std::string ToBytes(std::span<const std::uint8_t> bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::span<const std::uint8_t> AsSpan(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

SessionEngine::SessionEngine(CSessionCipher& cipher, SessionProgress* progress)
    : cipher_(cipher), progress_(progress) {}

// Closing with removal means an engine destroyed during a fetch leaves no partial download behind.
SessionEngine::~SessionEngine() {
    CloseFiles(true);
}

void SessionEngine::SetUser(std::string userId, std::string password,
                            std::filesystem::path folder) {
    userId_ = std::move(userId);
    password_ = std::move(password);
    folder_ = std::move(folder);
}

// Unlike BeginStep, this also drops pending output and turns encryption off for the new
// connection.
void SessionEngine::Reset() {
    CloseFiles(true);
    state_ = State::Idle;
    stepOk_ = true;
    encrypted_ = false;
    error_ = {};
    reader_.Reset();
    inbox_.clear();
    inPos_ = 0;
    output_.clear();
    outPos_ = 0;
    nothingWaits_ = false;
}

// Texts sent to the host are CP949; kept reply texts are turned back with FromCp949.
std::string SessionEngine::Wire(std::string_view utf8) {
    return platform::text::ToCp949(utf8);
}

// After a step that ended well, leftover input and pending output stay as they are, and bytes the
// host sent beyond that step are read by this one.
void SessionEngine::BeginStep() {
    if (state_ == State::Failed) {
        // A failed step leaves half-read input behind; the next step starts clean.
        reader_.Reset();
        inbox_.clear();
        inPos_ = 0;
    }
    state_ = State::Idle;
    stepOk_ = true;
    error_ = {};
}

// Returning to Idle with stepOk_ untouched is what StepSucceeded reads as success.
void SessionEngine::Finish() {
    state_ = State::Idle;
    reader_.Reset();
}

// output_ is kept, so a refusal queued just before still reaches the host. Because Failed is not
// Busy, Process leaves its loop after this.
void SessionEngine::Fail(int code, int socketError, std::string text) {
    if (state_ == State::Failed) return;  // the first cause is the one reported
    CloseFiles(true);
    error_ = {code, socketError, std::move(text)};
    state_ = State::Failed;
    stepOk_ = false;
    reader_.Reset();
}

void SessionEngine::GiveUp(int code, int socketError, std::string text) {
    Fail(code, socketError, std::move(text));
    output_.clear();
    outPos_ = 0;
}

// Before the key exchange ends, documents go in clear. After it, the cipher's output is framed, so
// the header gives the ciphertext length.
void SessionEngine::SendDocument(const std::string& document) {
    if (document.empty()) return;
    if (!encrypted_) {
        output_ += PackPacket(document);
        return;
    }
    if (!cipher_.EncryptPacket(AsSpan(document))) {
        Fail(kEncryptFailed);
        return;
    }
    output_ += PackPacket(ToBytes(cipher_.EncryptedPacket()));
}

void SessionEngine::SendAcknowledgement() {
    SendDocument(AcknowledgementDocument(kTypeAck, kCodeSuccess, Wire("성공")));
}

void SessionEngine::SendRefusal(std::string_view code, std::string_view utf8Message) {
    SendDocument(AcknowledgementDocument(kTypeNak, code, Wire(utf8Message)));
}

// After a failure this does nothing, so a step whose document could not be sent stays Failed
// instead of waiting for a reply.
void SessionEngine::ExpectPacket(State next) {
    if (state_ == State::Failed) return;
    state_ = next;
    reader_.ExpectPacket();
}

// Any type but ACK, a NAK included, fails the step, with the host's MSG converted to UTF-8 as the
// error text.
bool SessionEngine::CheckAcknowledgement(const std::string& document) {
    if (TrimmedElementText(document, "TYPE") == kTypeAck) return true;
    Fail(kServerMessage, 0, platform::text::FromCp949(ElementText(document, "MSG")));
    return false;
}

// A matching NAME stores FILENAME and FILESIZE for later steps. Without the name, an ACK or NAK
// type counts as a host message, and anything else as kNoNameTag.
bool SessionEngine::CheckNamedReply(const std::string& document, std::string_view name,
                                    std::string_view alsoName) {
    const std::string_view replyName = TrimmedElementText(document, "NAME");
    if (replyName == name || (!alsoName.empty() && replyName == alsoName)) {
        replyFileName_ = platform::text::FromCp949(TrimmedElementText(document, "FILENAME"));
        replyFileSize_ = std::string(TrimmedElementText(document, "FILESIZE"));
        return true;
    }
    const std::string_view type = TrimmedElementText(document, "TYPE");
    if (type == kTypeAck || type == kTypeNak) {
        Fail(kServerMessage, 0, platform::text::FromCp949(ElementText(document, "MSG")));
    } else {
        Fail(kNoNameTag);
    }
    return false;
}

// Encryption is turned off first, so the key request and every reply up to the envelope ACK go in
// clear.
void SessionEngine::StartKeyExchange() {
    BeginStep();
    encrypted_ = false;
    SendDocument(GeneralDocument(kGetServerKey, userId_, "", ""));
    ExpectPacket(State::AwaitKeyReply);
    Process();
}

void SessionEngine::StartLogin() {
    BeginStep();
    SendDocument(LoginDocument(VersionTag(appTypeCode_), userId_, password_));
    ExpectPacket(State::AwaitLoginAck);
    Process();
}

void SessionEngine::StartRequest(const std::string& document, std::string expectedName,
                                 std::string alsoExpected) {
    BeginStep();
    expectedName_ = std::move(expectedName);
    alsoExpectedName_ = std::move(alsoExpected);
    replyFileName_.clear();
    replyFileSize_.clear();
    // Reset here so NothingWaits reflects only this request's reply.
    nothingWaits_ = false;
    SendDocument(document);
    ExpectPacket(State::AwaitRequestReply);
    Process();
}

void SessionEngine::StartReceiveRequest(const RequestFields& fields) {
    // With an empty suffix both names would be equal, so no second name is passed.
    const std::string suffix = NameSuffix(appTypeCode_);
    // The host may answer with the request's own name or with the bare one.
    StartRequest(ReceiveMessageDocument(suffix, userId_, fields),
                 std::string(kReceiveMessageName) + suffix,
                 suffix.empty() ? std::string() : std::string(kReceiveMessageName));
}

void SessionEngine::StartDeliveryResultsRequest(const RequestFields& fields) {
    StartRequest(DeliveryResultsDocument(userId_, fields), std::string(kDeliveryResultsName));
}

void SessionEngine::StartReceiptResultsRequest(const RequestFields& fields) {
    StartRequest(ReceiptResultsDocument(userId_, fields), std::string(kReceiptResultsName));
}

void SessionEngine::StartReceiptAcknowledgement() {
    BeginStep();
    SendAcknowledgement();
    ExpectPacket(State::AwaitReceiptAck);
    Process();
}

void SessionEngine::StartLogout() {
    BeginStep();
    SendDocument(LogoutDocument(userId_));
    ExpectPacket(State::AwaitLogoutReply);
    Process();
}

// The count is clamped to what is pending. Once everything is out, the buffer is dropped, and
// during a file send the next piece is loaded, so pieces go out one at a time.
void SessionEngine::ConsumeOutput(std::size_t count) {
    outPos_ += std::min(count, output_.size() - outPos_);
    if (outPos_ < output_.size()) return;
    output_.clear();
    outPos_ = 0;
    if (state_ == State::SendingFile) RefillFilePiece();
}

// Bytes are kept even when no step waits; the next step's Process reads them.
void SessionEngine::Feed(std::string_view bytes) {
    inbox_.append(bytes);
    Process();
}

// ReceivingFile is checked first because the reader is reset during a fetch. A Raw phase only
// serves the server key here.
SessionEngine::Wait SessionEngine::CurrentWait() const {
    if (state_ == State::ReceivingFile) return Wait::FileData;
    switch (reader_.GetPhase()) {
        case PacketReader::Phase::Tag:
            return Wait::PacketTag;
        case PacketReader::Phase::Length:
            return Wait::PacketLength;
        case PacketReader::Phase::Payload:
            return Wait::PacketPayload;
        case PacketReader::Phase::Raw:
            return Wait::ServerKey;
        default:
            return Wait::None;
    }
}

// One call can carry several units already in inbox_, since it loops while the step is busy.
// inPos_ advances only by what the reader took, so later bytes stay for the next phase.
void SessionEngine::Process() {
    while (Busy()) {
        // A file send moves through output, not input, so nothing is read here.
        if (state_ == State::SendingFile) return;
        if (state_ == State::ReceivingFile) {
            ReceiveFileBytes();
            if (state_ == State::ReceivingFile) break;
            continue;
        }
        inPos_ += reader_.Feed(std::string_view(inbox_).substr(inPos_));
        const auto phase = reader_.GetPhase();
        if (phase == PacketReader::Phase::Failed) {
            Fail(kUnknownPacket);
        } else if (phase == PacketReader::Phase::Complete) {
            std::string unit = reader_.TakeUnit();
            // The server key arrives as raw bytes, neither framed nor encrypted.
            if (state_ == State::AwaitServerKey) {
                HandleServerKey(unit);
            } else if (!encrypted_) {
                HandlePacket(unit);
            } else if (!cipher_.DecryptPacket(AsSpan(unit))) {
                Fail(kDecryptFailed);
            } else {
                HandlePacket(ToBytes(cipher_.DecryptedPacket()));
            }
        } else {
            break;  // more bytes needed
        }
    }
    // The inbox is emptied only when all of it has been read.
    if (inPos_ == inbox_.size()) {
        inbox_.clear();
        inPos_ = 0;
    }
}

void SessionEngine::HandlePacket(const std::string& document) {
    switch (state_) {
        // A FILESIZE of " 258 " parses to 258 and becomes a raw read of 258 bytes. "0", text or a
        // missing element give 0 and a refusal. A size over 4096 fails without a refusal.
        case State::AwaitKeyReply: {
            if (!CheckNamedReply(document, kGetServerKey)) return;
            const long long size = ParseSizeText(replyFileSize_).value_or(0);
            if (size <= 0) {
                SendRefusal("01", "서버키의 크기가 0 입니다.");
                Fail(kNoServerKeySize);
                return;
            }
            if (static_cast<unsigned long long>(size) > kMaxServerKeyBytes) {
                Fail(kServerKeyFailed);
                return;
            }
            SendAcknowledgement();
            // This keeps a failure inside SendAcknowledgement from being overwritten by the wait
            // for the key.
            if (state_ == State::Failed) return;
            state_ = State::AwaitServerKey;
            reader_.ExpectRaw(static_cast<std::size_t>(size));
            return;
        }
        case State::AwaitSessionKeyAck:
            if (!CheckAcknowledgement(document)) return;
            // The envelope follows raw and unframed, after the host acknowledged its announcement.
            output_ += ToBytes(cipher_.Envelope());
            ExpectPacket(State::AwaitEnvelopeAck);
            return;
        case State::AwaitEnvelopeAck:
            if (!CheckAcknowledgement(document)) return;
            // Every document is encrypted only from here, once the host has accepted the envelope.
            encrypted_ = true;
            Finish();
            return;
        case State::AwaitRequestReply:
            if (!CheckNamedReply(document, expectedName_, alsoExpectedName_)) return;
            // An empty mailbox is FILENAME kNoMessage with FILESIZE exactly "0"; "00" does not
            // count.
            nothingWaits_ = replyFileName_ == kNoMessage && replyFileSize_ == "0";
            Finish();
            return;
        case State::AwaitSendAck:
            // On ACK the state becomes SendingFile and pieces follow through Output.
            if (CheckAcknowledgement(document)) BeginSendingFile();
            return;
        case State::AwaitLoginAck:
        case State::AwaitFileAck:
        case State::AwaitReceiptAck:
            if (CheckAcknowledgement(document)) Finish();
            return;
        case State::AwaitLogoutReply:
            Finish();  // the reply is not looked at
            return;
        default:
            return;
    }
}

// The three cipher calls run in order and stop at the first failure. The announcement then carries
// userId_ plus ".KEY" and the envelope length as decimal text.
void SessionEngine::HandleServerKey(const std::string& key) {
    if (!cipher_.LoadServerKey(AsSpan(key)) || !cipher_.MakeSessionKey() ||
        !cipher_.SealSessionKey()) {
        Fail(kSessionKeyFailed);
        return;
    }
    SendDocument(GeneralDocument(kSendSessionKey, userId_, userId_ + ".KEY",
                                 std::to_string(cipher_.Envelope().size())));
    ExpectPacket(State::AwaitSessionKeyAck);
}

// A time-out while the tag is awaited, or with no wait at all, gives kPacketTimeout. In a fetch,
// whether any byte arrived decides between the two file codes.
void SessionEngine::OnTimeout() {
    switch (CurrentWait()) {
        case Wait::PacketLength:
            Fail(kNoPacketSize);
            return;
        case Wait::PacketPayload:
            Fail(kNoXmlPacket);
            return;
        case Wait::ServerKey:
            Fail(kServerKeyFailed);
            return;
        case Wait::FileData:
            Fail(fileDone_ == 0 ? kEmptyReceivedFile : kFileReceiveFailed);
            return;
        default:
            Fail(kPacketTimeout);
            return;
    }
}

void SessionEngine::OnPeerClosed() {
    switch (CurrentWait()) {
        case Wait::ServerKey:
            Fail(kServerKeyFailed);
            return;
        case Wait::FileData:
            Fail(fileDone_ == 0 ? kEmptyReceivedFile : kFileReceiveFailed);
            return;
        default:
            Fail(kDisconnected);
            return;
    }
}

// Outside key and file waits, a socket error that means a dropped connection reports
// kDisconnected. The socket error is kept in every case.
void SessionEngine::OnReadError(int socketError) {
    switch (CurrentWait()) {
        case Wait::ServerKey:
            Fail(kServerKeyFailed, socketError);
            return;
        case Wait::FileData:
            Fail(kReceiveFailed, socketError);
            return;
        default:
            Fail(platform::net::IsDisconnect(socketError) ? kDisconnected : kReceiveFailed,
                 socketError);
            return;
    }
}

void SessionEngine::OnWriteError(int socketError) {
    output_.clear();
    outPos_ = 0;
    Fail(kSendFailed, socketError);
}

// Pending output is dropped so nothing more reaches the host. Any partial download is removed, by
// this Fail or by the earlier one.
void SessionEngine::Cancel() {
    output_.clear();
    outPos_ = 0;
    Fail(kUserStopped);
}

// Maps done/total linearly onto start to end, clamping done to total and treating a zero total as
// finished. For example, 1024 of 4096 with start 10 and end 90 gives 10 + 80*1024/4096 = 30. The
// result truncates toward zero.
int TransferPercent(std::uint64_t done, std::uint64_t total, int start, int end) {
    if (total == 0) return end;
    if (done > total) done = total;
    const long double span = static_cast<long double>(end - start);
    return start + static_cast<int>(span * static_cast<long double>(done) /
                                    static_cast<long double>(total));
}

}  // namespace keelbox
