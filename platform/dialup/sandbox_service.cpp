/*
 * Talks to the sandbox dial-up service over a unix stream socket. Each public call sends one
 * request line, waits for the matching OK or ERR line, and converts the reply fields into the
 * caller's types. EVENT reports can arrive around a reply: Request queues them in reports_ and
 * puts any unread lines back into buffer_. Poll then queues further reports and hands them to the
 * callbacks that Dial stored in dials_. A failed write, a timeout, a closed socket or an unusable
 * reply all go through Lost.
 */
#include "platform/dialup/sandbox_service.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/dialup/sandbox_wire.h"

namespace platform::dialup {
namespace {

constexpr int kReplyWaitMs = 10000;  // the sandbox answers at once; this only bounds a hang

// Accepts any number from ConnState::OpenPort's value to ConnState::Disconnected's value, both
// ends included, so a wire number is checked before it is cast to ConnState.
bool ValidState(long long state) {
    return state >= static_cast<int>(ConnState::OpenPort) &&
           state <= static_cast<int>(ConnState::Disconnected);
}

// Loops over partial sends and retries on EINTR. MSG_NOSIGNAL turns a closed peer into an error
// instead of a SIGPIPE, and a zero-byte send counts as failure.
bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string Number(long long n) {
    return std::to_string(n);
}

}  // namespace

// The fixed order here must match the indices PropertiesFromFields reads. Every string of other
// follows the nine fixed fields.
std::vector<std::string> PropertyFields(const EntryProperties& p) {
    std::vector<std::string> f{Number(p.options),  p.dnsPrimary,           p.dnsSecondary,
                               p.localPhoneNumber, Number(p.netProtocols), Number(p.framing),
                               p.deviceType,       p.deviceName,           p.script};
    f.insert(f.end(), p.other.begin(), p.other.end());
    return f;
}

std::optional<EntryProperties> PropertiesFromFields(const std::vector<std::string>& f,
                                                    std::size_t first) {
    // Nine fixed fields are needed from first on. The three numeric ones must lie in 0..0xffffffff
    // so the uint32_t casts lose nothing; for example, "-1" or "4294967296" yields nothing.
    if (f.size() < first + 9) return std::nullopt;
    const auto options = FieldNumber(f[first]);
    const auto protocols = FieldNumber(f[first + 4]);
    const auto framing = FieldNumber(f[first + 5]);
    if (!options || !protocols || !framing || *options < 0 || *options > 0xffffffffLL ||
        *protocols < 0 || *protocols > 0xffffffffLL || *framing < 0 || *framing > 0xffffffffLL)
        return std::nullopt;
    EntryProperties p;
    p.options = static_cast<std::uint32_t>(*options);
    p.dnsPrimary = f[first + 1];
    p.dnsSecondary = f[first + 2];
    p.localPhoneNumber = f[first + 3];
    p.netProtocols = static_cast<std::uint32_t>(*protocols);
    p.framing = static_cast<std::uint32_t>(*framing);
    p.deviceType = f[first + 6];
    p.deviceName = f[first + 7];
    p.script = f[first + 8];
    p.other.assign(f.begin() + static_cast<std::ptrdiff_t>(first + 9), f.end());
    return p;
}

std::unique_ptr<SandboxService> SandboxService::Connect(const std::string& socketPath,
                                                        int* systemError) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, hence >=. An empty path is refused too, and
    // both cases report ENAMETOOLONG.
    if (socketPath.empty() || socketPath.size() >= sizeof addr.sun_path) {
        *systemError = ENAMETOOLONG;
        return nullptr;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *systemError = errno;
        return nullptr;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        *systemError = errno;
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<SandboxService>(new SandboxService(fd));
}

SandboxService::~SandboxService() {
    if (fd_ >= 0) ::close(fd_);
}

// With fd_ at -1, every later Request fails at once. The queued Disconnected reports reach their
// callbacks on the next Deliver, which also drops those dials.
void SandboxService::Lost() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // A dial whose service went away ends as a dropped connection, never as a silent wait.
    for (const auto& [handle, notify] : dials_)
        reports_.push_back({handle, ConnState::Disconnected, kDisconnected});
}

// Does one poll and at most one 4096-byte recv per call. A timeout or an EINTR returns true with
// no lines, so callers loop. A poll or recv error, or a recv of 0 (the peer closed), returns
// false. A partial last line stays in buffer_.
bool SandboxService::ReadLines(int timeoutMs, std::vector<std::string>* lines) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return ready == 0;
    char chunk[4096];
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return n < 0 && errno == EINTR;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return TakeLines(&buffer_, lines);
}

// Every EVENT line returns true, so it is never taken as a reply. Only one with four fields, a
// positive handle, a numeric error and a valid state is queued; any other is dropped.
bool SandboxService::KeepReport(const std::vector<std::string>& f) {
    if (f.empty() || f[0] != "EVENT") return false;
    if (f.size() != 4) return true;
    const auto handle = FieldNumber(f[1]);
    const auto state = FieldNumber(f[2]);
    const auto error = FieldNumber(f[3]);
    if (handle && state && error && *handle > 0 && ValidState(*state))
        reports_.push_back({static_cast<Handle>(*handle), static_cast<ConnState>(*state),
                            static_cast<int>(*error)});
    return true;
}

int SandboxService::Request(const std::vector<std::string>& fields,
                            std::vector<std::string>* reply) {
    if (fd_ < 0 || !WriteAll(fd_, JoinLine(fields))) {
        Lost();
        return kServiceNotRunning;
    }
    // Reads in 100 ms slices, so a silent service costs about kReplyWaitMs before Lost.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyWaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::string> lines;
        if (!ReadLines(100, &lines)) break;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto f = SplitLine(lines[i]);
            if (!f || f->empty()) continue;
            if (KeepReport(*f)) continue;
            // Lines after the reply can only be reports; keep them for the next reader.
            std::string rest;
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                rest += lines[j] + "\n";
            // Put back at the front so the next Request or Poll reads them before newer data.
            buffer_.insert(0, rest);
            if ((*f)[0] == "OK") {
                reply->assign(f->begin() + 1, f->end());
                return kOk;
            }
            // An ERR line needs a code in 1..0x7fffffff. For example, "ERR 623 x" returns 623 with
            // reply ["x"], while "ERR 0", a bare "ERR" or any unknown first field ends in Lost.
            long long code = 0;
            if (f->size() > 1) code = FieldNumber((*f)[1]).value_or(0);
            if ((*f)[0] != "ERR" || code <= 0 || code > 0x7fffffff) break;
            reply->assign(f->begin() + 2, f->end());
            return static_cast<int>(code);
        }
    }
    Lost();
    return kServiceNotRunning;
}

int SandboxService::ValidateEntryName(const std::string& name) {
    std::vector<std::string> r;
    return Request({"VALIDATE", name}, &r);
}

int SandboxService::GetEntryProperties(const std::string& name, EntryProperties* out) {
    std::vector<std::string> r;
    const int code = Request({"GETPROPS", name}, &r);
    if (code != kOk) return code;
    // Malformed property fields give kInvalidParameter, and out is left unchanged.
    auto props = PropertiesFromFields(r, 0);
    if (!props) return kInvalidParameter;
    *out = std::move(*props);
    return kOk;
}

int SandboxService::SetEntryProperties(const std::string& name, const EntryProperties& props) {
    std::vector<std::string> request{"SETPROPS", name};
    const auto fields = PropertyFields(props);
    request.insert(request.end(), fields.begin(), fields.end());
    std::vector<std::string> r;
    return Request(request, &r);
}

int SandboxService::GetEntryDialParams(const std::string& name, DialParams* out) {
    std::vector<std::string> r;
    const int code = Request({"GETDIAL", name}, &r);
    if (code != kOk) return code;
    // Exactly two fields are expected; they fill the members after the name, and the last member
    // stays empty.
    if (r.size() != 2) return kInvalidParameter;
    *out = DialParams{name, r[0], r[1], {}};
    return kOk;
}

int SandboxService::DeleteEntry(const std::string& name) {
    std::vector<std::string> r;
    return Request({"DELETE", name}, &r);
}

int SandboxService::Dial(const DialParams& params, DialNotify notify, Handle* handle) {
    std::vector<std::string> r;
    const int code =
        Request({"DIAL", params.entryName, params.phoneNumber, params.user, params.password}, &r);
    // The handle is written whenever the first reply field is a positive number, even with an
    // error code. The callback is kept only on OK, and an OK without a positive handle becomes
    // kInvalidParameter.
    const auto number = r.empty() ? std::nullopt : FieldNumber(r[0]);
    if (number && *number > 0) {
        *handle = static_cast<Handle>(*number);
        if (code == kOk) dials_[*handle] = std::move(notify);
    } else if (code == kOk) {
        return kInvalidParameter;
    }
    return code;
}

int SandboxService::GetConnectStatus(Handle handle, ConnectionStatus* out) {
    std::vector<std::string> r;
    const int code = Request({"STATUS", Number(static_cast<long long>(handle))}, &r);
    if (code != kOk) return code;
    const auto state = r.size() == 2 ? FieldNumber(r[0]) : std::nullopt;
    const auto error = r.size() == 2 ? FieldNumber(r[1]) : std::nullopt;
    if (!state || !error || !ValidState(*state)) return kInvalidParameter;
    *out = ConnectionStatus{static_cast<ConnState>(*state), static_cast<int>(*error)};
    return kOk;
}

int SandboxService::EnumConnections(std::vector<Connection>* out) {
    std::vector<std::string> r;
    const int code = Request({"CONNS"}, &r);
    if (code != kOk) return code;
    // An odd count leaves out untouched. A bad handle returns after the earlier pairs were already
    // added.
    if (r.size() % 2 != 0) return kInvalidParameter;
    out->clear();
    for (std::size_t i = 0; i < r.size(); i += 2) {
        const auto handle = FieldNumber(r[i]);
        if (!handle || *handle <= 0) return kInvalidParameter;
        out->push_back({static_cast<Handle>(*handle), r[i + 1]});
    }
    return kOk;
}

int SandboxService::HangUp(Handle handle) {
    // The callback goes first, so no report for this handle is delivered afterwards, whatever the
    // request returns.
    dials_.erase(handle);
    std::vector<std::string> r;
    return Request({"HANGUP", Number(static_cast<long long>(handle))}, &r);
}

int SandboxService::EnumDevices(std::vector<Device>* out) {
    std::vector<std::string> r;
    const int code = Request({"DEVICES"}, &r);
    if (code != kOk) return code;
    if (r.size() % 2 != 0) return kInvalidParameter;
    out->clear();
    for (std::size_t i = 0; i < r.size(); i += 2)
        out->push_back({r[i], r[i + 1]});
    return kOk;
}

std::optional<std::string> SandboxService::ErrorText(int code) {
    std::vector<std::string> r;
    if (Request({"ERRTEXT", Number(code)}, &r) != kOk || r.size() != 1) return std::nullopt;
    return r[0];
}

// Returns whether anything was queued. The queue is swapped out first, so reports queued by
// callbacks that re-enter the service wait for the next call. Reports without a callback are
// dropped.
bool SandboxService::Deliver() {
    if (reports_.empty()) return false;
    std::vector<Report> reports;
    reports.swap(reports_);
    for (const Report& report : reports) {
        auto it = dials_.find(report.handle);
        if (it == dials_.end()) continue;
        // Copied because erasing destroys the stored callback.
        DialNotify notify = it->second;
        // A dial ends with its first error or its connection; later reports are not its own.
        if (report.error != 0 || report.state == ConnState::Connected ||
            report.state == ConnState::Disconnected)
            dials_.erase(it);
        notify(report.state, report.error);
    }
    return true;
}

// Queued reports are delivered without reading. Otherwise lines already in buffer_ come first, and
// only when there are none does it wait up to timeoutMs. A loss goes through Lost, whose reports
// the final Deliver hands out.
void SandboxService::Poll(int timeoutMs) {
    if (Deliver()) return;
    // Lines left over from a request are complete already.
    std::vector<std::string> lines;
    if (!TakeLines(&buffer_, &lines) || (lines.empty() && !ReadLines(timeoutMs, &lines))) {
        Lost();
    }
    for (const std::string& line : lines)
        if (auto f = SplitLine(line)) KeepReport(*f);
    Deliver();
}

}  // namespace platform::dialup
