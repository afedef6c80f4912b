#include "tools/modemhost/modem.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include "platform/text/cp949.h"
#include "tools/edihost/envelope.h"
#include "tools/edihost/results.h"

namespace modemhost {
namespace {

namespace fs = std::filesystem;
using platform::serial::FileTransfer;
using platform::serial::Millis;
using platform::serial::SerialPort;
using platform::serial::TransferProgress;
using Clock = std::chrono::steady_clock;

constexpr const char* kLineSettings = "9600,n,8,1";
// When --drop-in-transfer gives up waiting for the first byte to move before it drops.
constexpr Millis kDropAfter{500};
// Requests are a few dozen bytes; a longer line is noise.
constexpr std::size_t kLongestLine = 1024;
// How long an answer may wait for the line to take it.
constexpr Millis kWriteLimit{3000};
// How long a burst of blank lines may pause and still count as one.
constexpr Millis kSettle{50};

// Answers travel between line ends, as a Hayes modem frames its result codes.
std::string Framed(std::string_view text) {
    return "\r\n" + std::string(text) + "\r\n";
}

// The caller's programs share the terminal's mode with ours; one that leaves it cooked would
// have the terminal echo our own answers back to us.
void KeepRaw(int fd) {
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) return;
    const bool raw = (mode.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) == 0 &&
                     (mode.c_oflag & OPOST) == 0 &&
                     (mode.c_iflag & (ICRNL | INLCR | IGNCR | IXON)) == 0;
    if (raw) return;
    cfmakeraw(&mode);
    ::tcsetattr(fd, TCSANOW, &mode);
}

std::string Printable(std::string_view bytes) {
    std::string out;
    for (char c : bytes.substr(0, 80))
        out += (static_cast<unsigned char>(c) < 0x20) ? '.' : c;
    return platform::text::FromCp949(out);
}

void EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
}

}  // namespace

Modem::Modem(ModemOptions options, edihost::Store& store, const edihost::Logger& log,
             std::function<void(const std::string&)> announce)
    : options_(std::move(options)), store_(store), log_(log), announce_(std::move(announce)) {
    context_.options.state = options_.state;
    context_.options.users_file = options_.users_file;
    context_.options.max_upload = options_.max_upload;
    context_.store = &store_;
    context_.log = &log_;
}

bool Modem::Start(std::string* error) {
    if (!pty_.Create(options_.link, error)) return false;
    Log("line " + pty_.terminal() + (options_.link.empty() ? "" : " at " + options_.link.string()));
    announce_(pty_.terminal());
    return true;
}

void Modem::Log(const std::string& text) const {
    log_.Line("modem " + (user_.empty() ? std::string("-") : user_) + " " + text);
}

void Modem::Say(std::string_view text) {
    KeepRaw(pty_.master());
    // The caller reads what it waits for; a line that takes nothing for a while is gone.
    const auto deadline = Clock::now() + kWriteLimit;
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(pty_.master(), rest.data(), rest.size());
        if (n > 0) {
            rest.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        pollfd watch{pty_.master(), POLLOUT, 0};
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) break;
    }
}

void Modem::EndCall(const std::string& why) {
    if (mode_ != Mode::Command) Log("call ended: " + why);
    mode_ = Mode::Command;
    online_ = Mode::Silent;
    user_.clear();
    id_typed_.clear();
    upload_answer_.reset();
    pending_.reset();
    line_.clear();
    checks_ = 0;
    blank_cr_ = false;
}

void Modem::Serve(const volatile std::sig_atomic_t* keep_going) {
    keep_going_ = keep_going;
    bool present = false;
    while (*keep_going) {
        // Every answer is to a request: the host never speaks unasked.
        const Pty::Event event = pty_.Wait(200);
        const bool closed = pty_.TakeClosed();
        if (closed || event == Pty::Event::Gone) {
            // Even when the caller has opened the line again by now, its call is over.
            if (present) Log("caller closed the line");
            if (present || mode_ != Mode::Command) EndCall("the caller let the line go");
            present = false;
            if (event != Pty::Event::Data) continue;
        }
        if (!present) Log("caller opened the line");
        present = true;
        if (event == Pty::Event::Quiet) continue;
        char chunk[4096];
        const ssize_t n = ::read(pty_.master(), chunk, sizeof chunk);
        if (n > 0) Feed(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
}

void Modem::Feed(std::string_view bytes) {
    KeepRaw(pty_.master());
    line_changed_ = false;
    for (char c : bytes) {
        if (line_changed_) return;  // what followed belonged to a transfer or an old line
        if (mode_ != Mode::Command && mode_ != Mode::Escaped) {
            OnlineByte(c);
            continue;
        }
        if (c == '\r') {
            CommandLine(std::exchange(line_, {}));
        } else if (c != '\n' && line_.size() < 256) {
            line_ += c;
        }
    }
    // More of the same burst is answered together.
    if (checks_ > 0 && pty_.Wait(static_cast<int>(kSettle.count())) != Pty::Event::Data)
        AnswerLineCheck();
}

// Blank lines that arrive together are answered with one "NAK", so no stray "NAK" is left on
// the line to be taken as the answer to the caller's next request.
void Modem::AnswerLineCheck() {
    if (checks_ == 0) return;
    checks_ = 0;
    Log("line check: NAK");
    Say("NAK\r\n");
}

void Modem::OnlineByte(char c) {
    const bool after_blank = std::exchange(blank_cr_, false);
    if (c == '\n') {
        // The line check is a CR alone; a blank line ended by CR LF is what gkermit leaves on
        // the line as it exits, and an answer to it would be read as the answer to the
        // caller's next request.
        if (after_blank && checks_ > 0) --checks_;
        return;
    }
    if (c == '\r') {
        std::string line = std::exchange(line_, {});
        blank_cr_ = line.empty();
        DialogueLine(line);
        return;
    }
    if (c == '|' && mode_ == Mode::Ready) {
        line_.clear();
        AnswerLineCheck();
        AnswerUpload();
        return;
    }
    // A line without end keeps its newest bytes, so the escape is still seen at its end.
    if (line_.size() >= kLongestLine) line_.erase(0, line_.size() - kLongestLine / 2);
    line_ += c;
    if (line_.ends_with("+++")) {
        // No guard time: the escape is taken wherever it stands.
        line_.clear();
        online_ = mode_;
        mode_ = Mode::Escaped;
        Log("escape to command mode");
        Say(Framed("OK"));
    }
}

void Modem::CommandLine(const std::string& line) {
    const ModemCommand command = ParseModemCommand(line);
    using Kind = ModemCommand::Kind;
    switch (command.kind) {
        case Kind::NotACommand:
            if (!line.empty()) Say(Framed("ERROR"));
            return;
        case Kind::Attention:
            Log("command " + Printable(line) + ": OK");
            Say(Framed("OK"));
            return;
        case Kind::HangUp:
            EndCall("hung up");
            Say(Framed("OK"));
            return;
        case Kind::Online:
            if (mode_ != Mode::Escaped) {
                Say(Framed("NO CARRIER"));
                return;
            }
            mode_ = online_;
            Say(Framed("CONNECT 9600"));
            return;
        case Kind::Dial:
            Dial(command.number);
            return;
    }
}

void Modem::Dial(const std::string& number) {
    EndCall("dialing again");
    std::string answer = "CONNECT 9600";
    if (number.empty())
        answer = "NO DIALTONE";
    else if (options_.busy.count(number))
        answer = "BUSY";
    else if (options_.no_carrier.count(number))
        answer = "NO CARRIER";
    Log("dial " + Printable(number) + ": " + answer);
    Say(Framed(answer));
    if (answer != "CONNECT 9600") return;
    if (options_.no_prompt) {
        mode_ = Mode::Silent;
        return;
    }
    mode_ = Mode::AskId;
    Say(Framed(kBanner) + kIdPrompt);
}

void Modem::DialogueLine(const std::string& line) {
    switch (mode_) {
        case Mode::AskId:
            if (line.empty()) {
                Say(Framed(kBanner) + kIdPrompt);
                return;
            }
            id_typed_ = line;
            mode_ = Mode::AskPassword;
            Say(std::string("\r\n") + kPasswordPrompt);
            return;
        case Mode::AskPassword:
            CheckLogin(line);
            return;
        case Mode::Ready:
            Request(line);
            return;
        default:
            return;  // silent host, or the caller typing into the escape
    }
}

void Modem::CheckLogin(const std::string& password) {
    std::string error;
    const auto users = edihost::LoadUsers(options_.users_file, &error);
    const edihost::User* user = users ? users->Find(id_typed_) : nullptr;
    if (!users) Log("users file: " + error);
    if (!user || user->password != password) {
        Log("login refused for " + Printable(id_typed_) + (user ? ": wrong password" : ""));
        Say(Framed(kLoginFailed));
        EndCall("login refused");
        Say(Framed("NO CARRIER"));
        return;
    }
    user_ = user->id;
    mode_ = Mode::Ready;
    Log("login");
    Say(Framed(kLoginOk));
}

void Modem::Request(const std::string& line) {
    if (!line.empty()) AnswerLineCheck();
    if (pending_) {
        if (ParseHostRequest(line).kind == HostRequest::Kind::Unknown &&
            line.find("ACK") != std::string::npos) {
            SendPending();
            return;
        }
        Log("file not taken: " + pending_->what);
        pending_.reset();
    }
    const HostRequest request = ParseHostRequest(line);
    using Kind = HostRequest::Kind;
    switch (request.kind) {
        case Kind::LineCheck:
            ++checks_;
            return;
        case Kind::Version:
            Log("version request: ACK");
            Say("ACK\r\n");
            return;
        case Kind::Upload:
            ReceiveUpload();
            return;
        case Kind::Receive:
            OfferBatch(request);
            return;
        case Kind::SentResults:
            OfferList(request, false);
            return;
        case Kind::ResultList:
            OfferList(request, true);
            return;
        case Kind::Notice:
            OfferNotice();
            return;
        case Kind::Unknown:
            Log("unknown request " + Printable(line) + ": NAK");
            Say("NAK\r\n");
            return;
    }
}

fs::path Modem::WorkFolder(const char* name) const {
    return options_.state / "modem" / name;
}

void Modem::ReceiveUpload() {
    Log("upload request: ACK");
    Say("ACK\r\n");
    const std::string answer = TakeUpload();
    if (mode_ != Mode::Ready) return;  // the call ended in the transfer
    upload_answer_ = answer;
}

std::string Modem::TakeUpload() {
    const fs::path folder = WorkFolder("in");
    EmptyFolder(folder);
    const TransferProgress end = Transfer(false, folder);
    if (end.state != platform::serial::kTransferDone) {
        return "UPLOADFAIL1";
    }
    // The caller names its file; whichever one arrived is the send file.
    std::optional<std::string> data;
    for (const auto& entry : fs::directory_iterator(folder)) {
        data = edihost::ReadWholeFile(entry.path(), options_.max_upload);
        if (data) break;
    }
    EmptyFolder(folder);
    if (!data) {
        Log("upload: no file, or larger than allowed");
        return "UPLOADFAIL1";
    }
    const auto split = edihost::SplitUpload(*data, user_, options_.max_upload);
    if (!split.error.empty()) {
        Log("upload refused: " + split.error);
        return "UPLOADFAIL2";
    }
    std::string error;
    const auto users = edihost::LoadUsers(options_.users_file, &error);
    if (!users) {
        Log("users file: " + error);
        return "UPLOADFAIL1";
    }
    const auto outcome = edihost::DeliverDocuments(context_, *users, user_, split.documents);
    Log("upload: documents " + std::to_string(split.documents.size()) + " delivered " +
        std::to_string(outcome.delivered) + " refused " + std::to_string(outcome.refused));
    return "UPLOADOK";
}

void Modem::AnswerUpload() {
    const std::string answer = upload_answer_.value_or("UPLOADFAIL1");
    upload_answer_.reset();
    Log("upload result: " + answer);
    Say(answer + "\r\n");
}

void Modem::OfferBatch(const HostRequest& request) {
    std::string why;
    const auto filter = FilterOf(request.conditions, "S1", &why);
    if (!filter) {
        Log("receive refused: " + why);
        Say("NAK\r\n");
        return;
    }
    const auto batch = edihost::BuildBatch(
        store_, user_, *filter,
        request.compress ? edihost::CompressMode::All : edihost::CompressMode::None);
    if (batch.documents.empty()) {
        Log("receive: nothing waits: NOMSG");
        Say("NOMSG\r\n");
        return;
    }
    Offer("EDIBATCH", batch.bytes, batch.documents,
          "receive: EDIBATCH, " + std::to_string(batch.documents.size()) + " documents", "ACK");
}

void Modem::OfferList(const HostRequest& request, bool pipe) {
    std::string why;
    const auto filter = FilterOf(request.conditions, pipe ? "S2" : "S1", &why);
    const std::string list = filter ? edihost::DeliveryList(store_, user_, *filter) : "";
    const std::string records = std::to_string(list.size() / edihost::kResultRecordSize);
    if (!filter) Log("result list refused: " + why);
    if (list.empty()) {
        Log("result list: NOMSG");
        Say("NOMSG\r\n");
        return;
    }
    Offer("RPTEDI", list, {}, "result list: RPTEDI, " + records + " records", pipe ? "|" : "ACK");
}

void Modem::OfferNotice() {
    std::string why;
    const auto filter = edihost::MakeFilter("S1", "UPGRADE", "INFOR", "", &why);
    std::optional<edihost::StoredDocument> newest;
    std::optional<std::string> body;
    for (const auto& doc : store_.Mailbox(user_)) {
        if (filter && edihost::Store::Matches(*filter, doc)) {
            if (auto b = store_.Body(doc)) newest = doc, body = std::move(b);
        }
    }
    if (!newest) {
        Log("notice: NOMSG");
        Say("NOMSG\r\n");
        return;
    }
    Offer("notice.inf", *body, {*newest}, "notice: notice.inf", "ACK");
}

void Modem::Offer(const std::string& name, std::string_view bytes,
                  std::vector<edihost::StoredDocument> fetched, const std::string& what,
                  const std::string& go_ahead) {
    const fs::path folder = WorkFolder("out");
    EmptyFolder(folder);
    std::string error;
    if (!edihost::WriteFileAtomic(folder / name, bytes, &error)) {
        Log(what + ": NAK, " + error);
        Say("NAK\r\n");
        return;
    }
    pending_ = PendingFile{folder / name, std::move(fetched), what};
    Log(what + ": " + go_ahead);
    Say(go_ahead + "\r\n");
}

void Modem::SendPending() {
    PendingFile file = std::move(*pending_);
    pending_.reset();
    const TransferProgress end = Transfer(true, file.file);
    std::error_code ec;
    fs::remove(file.file, ec);
    if (end.state != platform::serial::kTransferDone) return;
    for (const auto& doc : file.fetched) {
        std::string error;
        if (!store_.MarkFetched(doc, &error)) Log(error);
    }
    if (!file.fetched.empty()) Log("fetched: " + std::to_string(file.fetched.size()));
}

TransferProgress Modem::Transfer(bool send, const fs::path& path) {
    line_changed_ = true;
    SerialPort port;
    TransferProgress failed;
    const int line = ::dup(pty_.master());
    if (!port.Adopt(line, kLineSettings)) {
        Log("transfer: " + port.LastError());
        return failed;
    }
    FileTransfer transfer;
    const bool started = send ? transfer.StartSend(port, options_.protocol, path)
                              : transfer.StartReceive(port, options_.protocol, path);
    const std::string what = send ? "send " + path.filename().string() : "receive";
    if (!started) {
        Log(what + " did not start: " + transfer.Message());
        return transfer.Progress();
    }
    if (options_.drop_in_transfer && !dropped_) {
        DropCarrier(transfer);
        return transfer.Progress();
    }
    // A stop ends the transfer too, rather than waiting for its end or its silence.
    const TransferProgress end =
        transfer.Run([this](const TransferProgress&) { return !keep_going_ || *keep_going_; });
    Log(what + ": " + (end.state == platform::serial::kTransferDone ? "done" : "failed") + ", " +
        std::to_string(end.bytes) + " bytes" +
        (transfer.Message().empty() ? "" : " (" + Printable(transfer.Message()) + ")"));
    return end;
}

// The carrier goes in the middle of the file: the program on our side stops without a word,
// the line closes, and a fresh line takes its place for the calls that follow.
void Modem::DropCarrier(FileTransfer& transfer) {
    const auto start = Clock::now();
    while (transfer.Running() && transfer.Progress().bytes == 0 &&
           Clock::now() - start < kDropAfter)
        transfer.Step(Millis{20});
    dropped_ = true;
    if (transfer.Running()) ::kill(transfer.ChildId(), SIGKILL);
    while (transfer.Running())
        transfer.Step(Millis{20});
    Log("carrier dropped in the transfer after " + std::to_string(transfer.Progress().bytes) +
        " bytes");
    EndCall("carrier dropped");
    pty_.Close();
    std::string error;
    if (!Start(&error)) Log("no new line: " + error);
}

}  // namespace modemhost
