/*
 * Moves the bytes of a SessionEngine over a TCP socket. Each public step starts an engine
 * operation, and Drive then writes whatever output the engine holds and reads replies until the
 * engine no longer wants input; the step's result is StepSucceeded. SliceMs cuts every wait into
 * slices so that the pump and the cancel check run between them. fileSize_ is set before a send or
 * fetch so KeepPace can judge the transfer speed, and pace_ is ended at the start of each Drive so
 * every step measures afresh.
 */
#include "keelbox/session/edi_socket.h"

#include <cerrno>
#include <chrono>

#include "keelbox/crypto/file_cipher.h"
#include "keelbox/frame/message_router.h"
#include "keelbox/session/element_reader.h"

namespace keelbox {
namespace {

using namespace session_error;
using SteadyClock = std::chrono::steady_clock;
using platform::net::TcpSocket;

// The part of a wait still left, cut to one slice.
int SliceMs(SteadyClock::time_point deadline) {
    // With 1200 ms left this gives 500, with 300 ms left it gives 300, and once the deadline has
    // passed it gives 0.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return 0;
    return left.count() < kWaitSliceMs ? static_cast<int>(left.count()) : kWaitSliceMs;
}

}  // namespace

// cipher_ is declared before engine_, so it is built first and the reference the engine receives
// is valid; the unique_ptr also keeps that address fixed for the engine's lifetime.
CEdiSocket::CEdiSocket(RandomSource& random)
    : cipher_(std::make_unique<CSessionCipher>(random)), engine_(*cipher_) {}

CEdiSocket::~CEdiSocket() {
    Close();
}

void CEdiSocket::SetHost(std::string address, std::uint16_t port, std::string displayName,
                         int timeoutSeconds) {
    address_ = std::move(address);
    port_ = port;
    displayName_ = std::move(displayName);
    timeoutSeconds_ = timeoutSeconds;
}

void CEdiSocket::SetUser(std::string userId, std::string password, std::filesystem::path folder) {
    engine_.SetUser(std::move(userId), std::move(password), std::move(folder));
}

void CEdiSocket::SetAppTypeCode(std::string appTypeCode) {
    engine_.SetAppTypeCode(std::move(appTypeCode));
}

void CEdiSocket::SetProgress(SessionProgress* progress) {
    engine_.SetProgress(progress);
}

std::string CEdiSocket::ErrorMessage() const {
    return SessionErrorMessage(engine_.Error());
}

bool CEdiSocket::Connect() {
    // Connect drops any earlier connection and resets the engine before opening, so an error left
    // from an earlier step does not carry over.
    Close();
    engine_.Reset();
    int error = 0;
    if (!socket_.Open(&error)) {
        engine_.Fail(kNoNetwork, error);
        return false;
    }
    if (!socket_.StartConnect(address_, port_, &error)) {
        engine_.Fail(kConnectFailed, error);
        Close();
        return false;
    }
    // The reply time-out bounds the connect as well; a time-out of 0 concerns the replies
    // only, so the connect then gets the default.
    const int seconds = timeoutSeconds_ > 0 ? timeoutSeconds_ : kDefaultSessionTimeout;
    const auto deadline = SteadyClock::now() + std::chrono::seconds(seconds);
    // The connect wait checks for writability; when it is ready, ConnectResult tells success (0)
    // from a refused or failed connect, and every failure path ends at Close.
    for (;;) {
        if (Cancelled()) {
            engine_.Fail(kUserStopped);
            break;
        }
        const auto ready = socket_.Wait(true, SliceMs(deadline), &error);
        if (ready == TcpSocket::Ready::Yes) {
            const int result = socket_.ConnectResult();
            if (result == 0) return true;
            engine_.Fail(kConnectFailed, result);
            break;
        }
        if (ready == TcpSocket::Ready::Failed) {
            engine_.Fail(kConnectFailed, error);
            break;
        }
        // The deadline is checked only after a slice ends without a result, so a connect that
        // completes in the last slice still succeeds.
        if (SteadyClock::now() >= deadline) {
            engine_.Fail(kPacketTimeout, ETIMEDOUT);
            break;
        }
        Pump();
    }
    Close();
    return false;
}

void CEdiSocket::Close() {
    socket_.Close();
}

bool CEdiSocket::WriteOutput() {
    // Whether this is a file piece is taken before writing; the cancel check applies only to file
    // pieces, so other output is written without it.
    const bool filePiece = engine_.SendingFile();
    if (filePiece && Cancelled()) {
        engine_.Cancel();
        return false;
    }
    const std::string_view out = engine_.Output();
    const auto io = socket_.Write(out.data(), out.size());
    if (io.kind == TcpSocket::Io::Kind::Failed) {
        engine_.OnWriteError(io.error);
        return false;
    }
    // The socket may accept only part of the output; only io.count bytes are consumed, and Drive
    // writes the rest on its next pass because HasOutput is still true.
    if (io.kind == TcpSocket::Io::Kind::Done) {
        engine_.ConsumeOutput(io.count);
        if (filePiece) {
            if (pace_.Running()) pace_.Moved(io.count);
            Pump();
        }
        return true;
    }
    // The host is not taking bytes: wait for room like any other wait.
    const int seconds = timeoutSeconds_ > 0 ? timeoutSeconds_ : kDefaultSessionTimeout;
    const auto deadline = SteadyClock::now() + std::chrono::seconds(seconds);
    for (;;) {
        if (Cancelled()) {
            engine_.Cancel();
            return false;
        }
        if (!KeepPace()) return false;
        int error = 0;
        const auto ready = socket_.Wait(true, SliceMs(deadline), &error);
        if (ready == TcpSocket::Ready::Yes) return true;
        if (ready == TcpSocket::Ready::Failed) {
            engine_.OnWriteError(error);
            return false;
        }
        if (SteadyClock::now() >= deadline) {
            // A file that made no progress for the whole wait fails as stalled, with the seconds
            // in the message; any other write time-out is reported as a write error.
            if (filePiece)
                FailStalled();
            else
                engine_.OnWriteError(ETIMEDOUT);
            return false;
        }
        Pump();
    }
}

bool CEdiSocket::InFileTransfer() const {
    return engine_.SendingFile() || engine_.CurrentWait() == SessionEngine::Wait::FileData;
}

bool CEdiSocket::KeepPace() {
    // Outside a file transfer the pace is ended, so the next file starts measuring from its own
    // first check with its own fileSize_.
    if (!InFileTransfer()) {
        pace_.End();
        return true;
    }
    const auto now = SteadyClock::now();
    if (!pace_.Running()) pace_.Begin(now, fileSize_);
    if (!pace_.TooSlow(now)) return true;
    pace_.End();
    engine_.GiveUp(kHostTooSlow);
    return false;
}

void CEdiSocket::FailStalled() {
    const int seconds = timeoutSeconds_ > 0 ? timeoutSeconds_ : kDefaultSessionTimeout;
    engine_.GiveUp(kHostStalled, ETIMEDOUT,
                   Format("EDI 서버가 %d초 동안 자료를 주고받지 않아 중단했습니다. 잠시 후 다시 "
                          "하십시오.",
                          seconds));
}

std::size_t CEdiSocket::ReadInput() {
    // At most one file piece is read per call, into a buffer on the stack.
    char buffer[kFilePieceSize];
    const auto io = socket_.Read(buffer, sizeof buffer);
    switch (io.kind) {
        case TcpSocket::Io::Kind::Done:
            engine_.Feed(std::string_view(buffer, io.count));
            // Pumping after each piece of file data keeps the window responsive during a long
            // receive.
            if (engine_.CurrentWait() == SessionEngine::Wait::FileData) Pump();
            return io.count;
        case TcpSocket::Io::Kind::Closed:
            engine_.OnPeerClosed();
            return 0;
        case TcpSocket::Io::Kind::Failed:
            engine_.OnReadError(io.error);
            return 0;
        // Any other result delivers no bytes, and the engine is not told.
        default:
            return 0;
    }
}

bool CEdiSocket::Drive() {
    if (!socket_.IsOpen()) {
        engine_.OnWriteError(ENOTCONN);
        return false;
    }
    // The wait counter starts at the largest value, so the first pass always sets a deadline;
    // afterwards the deadline restarts only when WaitCount changes, and each wait gets the full
    // time-out.
    std::uint64_t wait = ~std::uint64_t{0};
    SteadyClock::time_point deadline{};
    pace_.End();
    for (;;) {
        if (engine_.HasOutput()) {
            WriteOutput();
            continue;
        }
        if (!engine_.Busy() || !engine_.WantsInput()) break;
        if (Cancelled()) {
            engine_.Cancel();
            break;
        }
        // After a pace failure the loop re-checks the engine's output and state instead of waiting
        // on the socket.
        if (!KeepPace()) continue;
        if (engine_.WaitCount() != wait) {
            wait = engine_.WaitCount();
            // With a time-out of 0 the deadline is now, so the check below fails the first wait at
            // once through OnTimeout, never as stalled.
            deadline = SteadyClock::now() +
                       std::chrono::seconds(timeoutSeconds_ > 0 ? timeoutSeconds_ : 0);
        }
        if (timeoutSeconds_ <= 0 || SteadyClock::now() >= deadline) {
            // A file that stopped coming in says so; other waits keep their own errors.
            if (engine_.CurrentWait() == SessionEngine::Wait::FileData && timeoutSeconds_ > 0)
                FailStalled();
            else
                engine_.OnTimeout();
            // After a time-out the loop continues, and the engine's Busy and WantsInput then
            // decide whether the step ends.
            continue;
        }
        int error = 0;
        const auto ready = socket_.Wait(false, SliceMs(deadline), &error);
        if (ready == TcpSocket::Ready::Yes) {
            const std::size_t got = ReadInput();
            // Bytes read count toward the lowest-speed rule only while a transfer is being paced.
            if (pace_.Running()) pace_.Moved(got);
        } else if (ready == TcpSocket::Ready::Failed) {
            engine_.OnReadError(error);
        } else {
            // A slice that ended without data pumps once; the deadline is checked on the next
            // pass.
            Pump();
        }
    }
    // Cancels, time-outs and errors all end the loop through engine state, so the result comes
    // from the engine rather than from how the loop ended.
    return engine_.StepSucceeded();
}

bool CEdiSocket::ExchangeKeys() {
    engine_.StartKeyExchange();
    return Drive();
}

bool CEdiSocket::Login() {
    engine_.StartLogin();
    return Drive();
}

bool CEdiSocket::SendFile(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    // If the size cannot be read, it becomes 0, which means unknown for the pace rule.
    fileSize_ = ec ? 0 : size;
    engine_.StartSendFile(file);
    return Drive();
}

bool CEdiSocket::RequestReceive(const RequestFields& fields) {
    engine_.StartReceiveRequest(fields);
    return Drive();
}

bool CEdiSocket::RequestDeliveryResults(const RequestFields& fields) {
    engine_.StartDeliveryResultsRequest(fields);
    return Drive();
}

bool CEdiSocket::RequestReceiptResults(const RequestFields& fields) {
    engine_.StartReceiptResultsRequest(fields);
    return Drive();
}

bool CEdiSocket::FetchFile() {
    const std::optional<long long> announced = ParseSizeText(engine_.ReplyFileSize());
    // The size comes from the FILESIZE of the last reply; a missing, unreadable or non-positive
    // value becomes 0.
    fileSize_ = announced && *announced > 0 ? std::uint64_t(*announced) : 0;
    engine_.StartFetchFile();
    return Drive();
}

bool CEdiSocket::AcknowledgeReceipt() {
    engine_.StartReceiptAcknowledgement();
    return Drive();
}

bool CEdiSocket::RenameFetchedFile(std::string_view fixedName) {
    return engine_.RenameFetchedFile(fixedName);
}

bool CEdiSocket::Logout() {
    engine_.StartLogout();
    return Drive();
}

std::optional<std::uint16_t> CEdiSocket::PortFromText(std::string_view text) {
    const auto value = ParseSizeText(text);
    // "8080" gives 8080; "0", "70000" or "x" give nothing.
    if (!value || *value < 1 || *value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

int CEdiSocket::TimeoutFromText(std::string_view text) {
    const auto value = ParseSizeText(text);
    // Negative values also give 0; "+30" gives 30.
    return value && *value > 0 ? static_cast<int>(*value) : 0;
}

}  // namespace keelbox
