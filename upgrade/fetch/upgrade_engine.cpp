/*
 * Drives the client side of the upgrade conversation without a socket of its own. The caller
 * reports connection events, received bytes, ticks and a cancel, and collects the bytes to send,
 * the port to connect to and a message through the Take methods. state_ follows the conversation
 * and phase_ the parsing of the packet at the front of queue_; Step dispatches on phase_ and is
 * called until it makes no progress. seen_ counts the body bytes consumed since the packet's
 * frame, against packetLength_. Every ending goes through Close, which records the result, queues
 * an abort where needed and leaves the engine closed.
 */
#include "upgrade/fetch/upgrade_engine.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace patchline {
namespace {

constexpr std::size_t kFrameBytes = 1 + kLengthDigits;
// The smallest packet body: the type byte and ETX.
constexpr std::uint64_t kMinBody = 2;

std::string Format(const char* format, auto... values) {
    char text[512];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string Decode(std::string_view cp949) {
    // Bytes from the first NUL on are dropped before decoding.
    return platform::text::FromCp949(cp949.substr(0, cp949.find('\0')));
}

std::uint16_t OtherPort(std::uint16_t port) {
    // Reconnects alternate between the two ports; any other port goes to kFirstPort.
    return port == kFirstPort ? kSecondPort : kFirstPort;
}

}  // namespace

UpgradeEngine::UpgradeEngine(EngineOptions options)
    : options_(std::move(options)), port_(options_.firstPort), workFolder_(options_.startFolder) {}

UpgradeEngine::~UpgradeEngine() = default;

void UpgradeEngine::AddStatus(const std::string& line) {
    status_.push_back(line);
    if (observer_) observer_(line);
}

void UpgradeEngine::Start() {
    if (options_.checkOnly) AddStatus("UPGRADE 정보 체크 시작.");
    AddStatus("서버와 연결중입니다.");
    connectRequest_ = port_;
}

void UpgradeEngine::OnConnectFailed(int socketError) {
    if (state_ != State::Connecting) return;
    lastSocketError_ = socketError;
    AddStatus("접속 실패 : " + SocketErrorText(socketError));
    // The limit is checked before retries_ is raised: once kConnectRetries reconnects have been
    // made, the next failure ends the run.
    if (retries_ >= kConnectRetries) {
        AddStatus("서버에 연결할수 없습니다.");
        Close(result::kUnreachable);
        return;
    }
    AddStatus("서버에 재연결중입니다.");
    port_ = OtherPort(port_);
    connectRequest_ = port_;
    ++retries_;
}

void UpgradeEngine::OnConnected() {
    if (state_ != State::Connecting) return;
    // connected_ is set before the login request, so a failure inside SendLoginRequest still
    // queues an abort to the server in a full run.
    connected_ = true;
    state_ = State::AwaitLoginReply;
    AddStatus("서버와 접속 되었습니다.");
    SendLoginRequest();
}

void UpgradeEngine::SendLoginRequest() {
    // Without the product key nothing is sent; the silence time-out ends the run.
    if (!options_.installed) return;
    std::string mainFolder;
    // The comparison is case-sensitive, so it relies on the upper-cased names that
    // ReadInstalledFiles produces; a later SETUP.EXE entry overrides an earlier one.
    for (const InstalledFile& f : *options_.installed)
        if (f.name == "SETUP.EXE") mainFolder = f.folder;
    if (mainFolder.empty()) {
        message_ = "업그레이드 메인 디렉토리를 찾을수 없습니다. \n 레지스트리를 확인하세요";
        Close(result::kFailed);
        return;
    }
    workFolder_ = std::filesystem::path(mainFolder);
    std::error_code ec;
    // An error is ignored here; a folder that could not be made shows up when OpenFile cannot
    // create a file in it.
    std::filesystem::create_directories(workFolder_ / kUpgradeFolder, ec);
    // Half files of a run that ended early must not be installed with this run's.
    if (!options_.checkOnly) platform::fs::EmptyFolder(workFolder_ / kUpgradeFolder);
    const std::string list = FormatInstalledList(*options_.installed);
    output_ += PackLoginRequest(options_.userId, options_.productCode, list);
    // The socket layer's last error: 0 after a first connect, the refusal of an earlier
    // attempt after a retry.
    AddStatus(Format("ErrorCode : %d", lastSocketError_));
    if (options_.checkOnly) AddStatus("버전 정보 요청 : 사용자 인증 및 업버전 정보 유무 체크");
    AddStatus("사용자 정보 및 클라이언트 버전정보 확인 요청중입니다.");
    AddStatus("사용자정보[" + Decode(UserIdField(options_.userId)) + "], 클라이언트 버전정보[" +
              Decode(list) + "]");
}

void UpgradeEngine::OnData(std::string_view bytes) {
    // A fast link may hand over more in one read than the queue holds: the bytes are taken in
    // pieces, each drained into its file before the next.
    for (std::size_t at = 0; at < bytes.size() && state_ != State::Closed; at += kFeedPiece)
        TakePiece(bytes.substr(at, kFeedPiece));
}

void UpgradeEngine::TakePiece(std::string_view bytes) {
    if (state_ == State::Closed || bytes.empty()) return;
    silence_ = 0;
    // The check comes before the append, so queue_ never exceeds kQueueLimit; only bytes not yet
    // parsed count toward it.
    if (queue_.size() + bytes.size() > kQueueLimit) {
        AddStatus("Socket Queue : Overfolw");
        Close(result::kQueueOverflow);
        return;
    }
    queue_.append(bytes);
    // Step returns false when it needs more bytes; the state test ends the loop after a close
    // inside Step.
    while (state_ != State::Closed && Step()) {
    }
}

void UpgradeEngine::OnTick() {
    if (state_ == State::Closed) return;
    // silence_ counts the ticks since the last data, so with kSilenceLimitSeconds at n, the nth
    // consecutive silent tick closes the run.
    if (++silence_ < kSilenceLimitSeconds) return;
    AddStatus("Socket Time Out : 서버의 응답이 없습니다.");
    Close(result::kTimedOut);
}

void UpgradeEngine::OnPeerClosed() {
    if (state_ == State::Closed) return;
    connected_ = false;
    if (state_ == State::Connecting) {
        // A close while connecting is treated as a refused connect (10061, which SocketErrorText
        // words as a rejection), so it takes the retry path.
        OnConnectFailed(10061);
        return;
    }
    AddStatus("서버측의 연결이 해제 되었습니다.");
    message_ = "서버 연결 해제";
    Close(result::kServerClosed);
}

void UpgradeEngine::OnCancel() {
    if (state_ == State::Closed) return;
    Close(result::kCancelled);
}

void UpgradeEngine::Close(int result) {
    result_ = result;
    // A half-written file stays on disk; the next full run empties the folder in SendLoginRequest.
    if (file_.is_open()) file_.close();
    // A finished download and a check-only answer need no abort; everything else does, and a
    // cancel always.
    const bool abort =
        result == result::kCancelled || (result != result::kAllReceived && !options_.checkOnly);
    if (abort && connected_) output_ += PackAbort();
    connected_ = false;
    connectRequest_.reset();
    queue_.clear();
    state_ = State::Closed;
}

std::string UpgradeEngine::TakeOutput() {
    return std::exchange(output_, {});
}

std::optional<std::uint16_t> UpgradeEngine::TakeConnectRequest() {
    return std::exchange(connectRequest_, std::nullopt);
}

std::optional<std::string> UpgradeEngine::TakeMessage() {
    return std::exchange(message_, std::nullopt);
}

void UpgradeEngine::Consume(std::size_t count) {
    queue_.erase(0, count);
    // Only body bytes pass through here; StepFrame erases the frame itself and resets seen_, so
    // seen_ counts the body from its type byte.
    seen_ += count;
}

void UpgradeEngine::FormatError() {
    AddStatus("수신 패킷의 형식이 올바르지 않습니다.");
    Close(result::kFailed);
}

bool UpgradeEngine::Step() {
    switch (phase_) {
        case Phase::Frame:
            return StepFrame();
        case Phase::Type:
            return StepType();
        case Phase::LoginReply:
            return StepLoginReply();
        case Phase::Header:
            return StepHeader();
        case Phase::FileData:
            return StepFileData();
        case Phase::Skip:
            return StepSkip();
    }
    return false;
}

bool UpgradeEngine::StepFrame() {
    if (queue_.empty()) return false;
    if (queue_.front() != kStx) {
        FormatError();
        return false;
    }
    if (queue_.size() < kFrameBytes) return false;
    lengthDigits_ = queue_.substr(1, kLengthDigits);
    const std::optional<std::uint64_t> length = UnpackLength(lengthDigits_);
    // A body needs at least the type byte and ETX, so lengths 0 and 1 are refused.
    if (!length || *length < kMinBody) {
        FormatError();
        return false;
    }
    queue_.erase(0, kFrameBytes);
    packetLength_ = *length;
    seen_ = 0;
    phase_ = Phase::Type;
    return true;
}

bool UpgradeEngine::StepType() {
    if (queue_.empty()) return false;
    const char type = queue_.front();
    // Before login the type byte is not consumed: StepLoginReply reads it as the Y or N answer.
    if (state_ == State::AwaitLoginReply) {
        phase_ = Phase::LoginReply;
        return true;
    }
    Consume(1);
    // An E packet ends the transfer; its remaining bytes are never read, because HandleEnd always
    // closes.
    if (type == 'E') {
        HandleEnd();
        return false;
    }
    // The type byte heads header_ only for the status line; StepHeader parses what follows it.
    header_.assign(1, type);
    phase_ = Phase::Header;
    return true;
}

bool UpgradeEngine::StepLoginReply() {
    // "Y" or "N", then the count of newer files; the rest of the reply is not read.
    const std::size_t need = static_cast<std::size_t>(std::min<std::uint64_t>(packetLength_, 4));
    if (queue_.size() < need) return false;
    const char answer = queue_.front();
    if (answer == 'N') {
        HandleLoginReply('N', 0);
        return false;
    }
    // A Y reply needs the answer, three count digits and ETX, so at least 5 bytes.
    if (answer != 'Y' || packetLength_ < 5) {
        FormatError();
        return false;
    }
    int count = 0;
    // Three digits allow at most 999 files: "Y012" announces 12.
    for (char c : std::string_view(queue_).substr(1, 3)) {
        if (c < '0' || c > '9') {
            FormatError();
            return false;
        }
        count = count * 10 + (c - '0');
    }
    Consume(4);
    // The phase is set before HandleLoginReply, so the rest of the reply, ETX included, is skipped
    // once the files are requested.
    phase_ = Phase::Skip;
    HandleLoginReply('Y', count);
    return state_ != State::Closed;
}

void UpgradeEngine::HandleLoginReply(char answer, int count) {
    if (answer == 'N') {
        AddStatus("사용자명 또는 레지스트리 버전정보를 확인해주세요.");
        AddStatus("서버와의 연결을 단절합니다.");
        Close(result::kRefused);
    } else if (count <= 0) {
        AddStatus("버전업된 파일이 없습니다.");
        AddStatus("서버와의 연결을 단절합니다.");
        Close(result::kNoNewerFiles);
    } else if (options_.checkOnly) {
        AddStatus("UPGRADE 정보가 있습니다.");
        AddStatus("UPGRADE 정보 체크 완료.");
        Close(result::kNewerFilesExist);
    } else {
        announced_ = count;
        AddStatus("LOGIN OK...");
        output_ += PackShortPacket('R');
        AddStatus(Format("버전업된 %d개 파일을 요청중입니다.", count));
        state_ = State::ReceivingFiles;
    }
}

void UpgradeEngine::HandleEnd() {
    // Files skipped for a bad header or name are not counted: 3 announced with one skipped gives 2
    // completed, which closes with kCountMismatch.
    if (completed_ != announced_) {
        AddStatus("요청한 파일수와 받은 파일수가 맞지 않습니다.");
        Close(result::kCountMismatch);
        return;
    }
    AddStatus("버전업된 파일을 정상 수신하였습니다.");
    Close(result::kAllReceived);
}

bool UpgradeEngine::StepHeader() {
    // The header runs from "<" to the first ">", inside the packet and within its limits.
    const std::uint64_t room = std::min<std::uint64_t>(BodyLeft() - 1, kMaxHeaderLength + 1);
    const std::size_t end = queue_.find('>');
    const bool found = end != std::string::npos && end < room;
    if (!found && queue_.size() < room) return false;
    // Without a ">" in range, room bytes are taken and the packet is skipped.
    const std::size_t take = found ? end + 1 : static_cast<std::size_t>(room);
    header_ += queue_.substr(0, take);
    Consume(take);
    progress_ = 0;
    AddStatus(Decode(lengthDigits_ + header_));
    const std::optional<FileHeader> header =
        found ? ParseFileHeader(std::string_view(header_).substr(1)) : std::nullopt;
    if (!header) {
        phase_ = Phase::Skip;  // nothing is written and the file is not counted
        return true;
    }
    // A name that is not a plain file name after decoding is skipped like a bad header and is not
    // counted.
    if (!platform::fs::IsPlainFileName(platform::text::FromCp949(header->name))) {
        AddStatus(Decode(header->name) + " : 파일 이름이 올바르지 않아 받지 않습니다.");
        phase_ = Phase::Skip;
        return true;
    }
    OpenFile(*header);
    return state_ != State::Closed;
}

void UpgradeEngine::OpenFile(const FileHeader& header) {
    filePath_ = workFolder_ / kUpgradeFolder /
                std::filesystem::path(platform::text::FromCp949(header.name));
    std::error_code ec;
    const std::filesystem::space_info space =
        std::filesystem::space(workFolder_ / kUpgradeFolder, ec);
    // A failed space query is ignored and the download goes ahead.
    if (!ec && space.available < header.size) {
        // Refused before a byte is written, rather than filling the office's disk.
        AddStatus(Format("디스크 공간이 부족하여 %s 파일(%llu 바이트)을 받을 수 없습니다.",
                         filePath_.string().c_str(), static_cast<unsigned long long>(header.size)));
        Close(result::kFailed);
        return;
    }
    // The file is truncated, so a second packet with the same name replaces the first file's bytes
    // while received_ lists both.
    file_.open(filePath_, std::ios::binary | std::ios::trunc);
    if (!file_) {
        const int error = errno;
        AddStatus(Format("%s 파일을 생성할수 없습니다. (ErrorCode : %d)",
                         filePath_.string().c_str(), error));
        Close(result::kFailed);
        return;
    }
    announcedSize_ = header.size;
    fileBytes_ = 0;
    AddStatus(filePath_.string() + "파일을 수신중입니다.");
    received_.push_back({header.name, header.version});
    phase_ = Phase::FileData;
}

bool UpgradeEngine::StepFileData() {
    // Everything but the final byte belongs to the file; that byte must be ETX.
    const std::uint64_t dataLeft = BodyLeft() - 1;
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(dataLeft, queue_.size()));
    if (take > 0) {
        file_.write(queue_.data(), static_cast<std::streamsize>(take));
        fileBytes_ += take;
        Consume(take);
        // progress_ is the share of this packet's body seen so far: 512 of 1024 bytes gives 50.
        progress_ = static_cast<int>(seen_ * 100 / packetLength_);
    }
    if (BodyLeft() > 1 || queue_.empty()) return false;
    if (queue_.front() != kEtx) {
        FormatError();
        return false;
    }
    Consume(1);
    FinishFile();
    return state_ != State::Closed;
}

void UpgradeEngine::FinishFile() {
    const bool writeFailed = !file_;
    file_.close();
    phase_ = Phase::Frame;
    const auto length = static_cast<long long>(packetLength_);
    const auto announced = static_cast<long long>(announcedSize_);
    const auto written = static_cast<long long>(fileBytes_);
    const auto seen = static_cast<long long>(seen_);
    // fileBytes_ holds the data between header and ETX, so a header size of 100 with 99 data bytes
    // fails here; Close then queues an abort after the N packet.
    if (written != announced || writeFailed) {
        AddStatus(Format("전체:%lld 수신파일: %lld, 받은파일:%lld 받은패킷:%lld", length, announced,
                         written, seen));
        AddStatus("수신받은 파일크기가 일치하지 않습니다.");
        output_ += PackShortPacket('N');
        Close(result::kFailed);
        return;
    }
    AddStatus(Format("전체사이즈:%lld 보낸파일: %lld, 받은파일:%lld 받은사이즈:%lld", length,
                     announced, written, seen));
    AddStatus("수신 OK.....");
    progress_ = 100;
    if (!connected_) {
        AddStatus("알수 없는 네트웍장애로 인해 서버와의 연결이 해제 되었습니다.");
        Close(result::kFailed);
        return;
    }
    // completed_ counts only files acknowledged with Y, the number HandleEnd compares with
    // announced_.
    output_ += PackShortPacket('Y');
    ++completed_;
}

bool UpgradeEngine::StepSkip() {
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>(BodyLeft(), queue_.size()));
    Consume(take);
    if (BodyLeft() > 0) return false;
    phase_ = Phase::Frame;
    return true;
}

}  // namespace patchline
