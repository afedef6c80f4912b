/*
 * Keeps the host's mailboxes and delivery rows as small files of sorted key=value lines. Deliver
 * writes a document's body and then its meta file. Find, Mailbox and Deliveries parse those files
 * back and drop any entry whose fields fail to parse. MarkFetched re-reads a meta file and
 * rewrites it with a raised count. Every write goes through WriteFileAtomic, and ids begin with
 * the arrival time, so sorting file names gives arrival order.
 */
#include "tools/edihost/store.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "tools/edihost/envelope.h"

namespace edihost {
namespace fs = std::filesystem;
namespace {

using Fields = std::map<std::string, std::string>;

// Emits keys in the map's sorted order, one key=value line per field.
std::string Serialise(const Fields& fields) {
    std::string out;
    for (const auto& [k, v] : fields)
        out += k + "=" + v + "\n";
    return out;
}

// Lines without '=' are skipped, a value keeps any later '=' it contains, and for a repeated key
// the last line wins.
Fields Deserialise(std::string_view text) {
    Fields out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(pos, end - pos);
        const auto eq = line.find('=');
        if (eq != std::string_view::npos)
            out[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
        pos = end + 1;
    }
    return out;
}

std::optional<std::uint64_t> Number(const Fields& f, const char* key) {
    const auto it = f.find(key);
    // At most 18 digits, so the result stays below 10^18 and cannot overflow 64 bits; an empty or
    // non-digit value gives nullopt, and "007" reads as 7.
    if (it == f.end() || it->second.empty() || it->second.size() > 18) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : it->second) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// A missing key reads as an empty string, so absent optional fields such as "fetched" come back
// empty.
std::string Get(const Fields& f, const char* key) {
    const auto it = f.find(key);
    return it == f.end() ? std::string() : it->second;
}

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Accepts any 14 digits; it does not check that month, day or hour are in range.
bool IsTimestamp(std::string_view t) {
    return t.size() == 14 &&
           std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Fields DocumentFields(const StoredDocument& d) {
    return {{"sender", d.sender},
            {"document", d.document},
            {"form", std::string(1, d.form)},
            {"compress", d.compress ? "1" : "0"},
            {"size", std::to_string(d.size)},
            {"sent", d.sent},
            {"count", std::to_string(d.fetch_count)},
            {"fetched", d.fetched}};
}

// Form, size, count and a 14-digit send time are required; a meta file missing any of them yields
// nullopt, and its document is skipped by Mailbox.
std::optional<StoredDocument> DocumentFrom(const Fields& f, std::string id, std::string owner) {
    StoredDocument d;
    d.id = std::move(id);
    d.owner = std::move(owner);
    d.sender = Get(f, "sender");
    d.document = Get(f, "document");
    const std::string form = Get(f, "form");
    const auto size = Number(f, "size");
    const auto count = Number(f, "count");
    if (form.size() != 1 || !size || !count || !IsTimestamp(Get(f, "sent"))) return std::nullopt;
    d.form = form[0];
    d.compress = Get(f, "compress") == "1";
    d.size = *size;
    d.sent = Get(f, "sent");
    // Caps the count at 999999999 so it fits in unsigned, the same cap MarkFetched keeps.
    d.fetch_count = static_cast<unsigned>(std::min<std::uint64_t>(*count, 999999999));
    d.fetched = Get(f, "fetched");
    return d;
}

// Names in a folder with the given extension, sorted, temporary files left out.
std::vector<std::string> Stems(const fs::path& dir, std::string_view ext) {
    std::vector<std::string> out;
    std::error_code ec;
    // An unreadable or missing folder ends the loop quietly and gives an empty list.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        // The name must be longer than the extension, so a file named just ".meta" is not taken.
        if (name.size() > ext.size() && name.ends_with(ext))
            out.push_back(name.substr(0, name.size() - ext.size()));
    }
    // Ids start with a fixed-width timestamp, so this plain string sort is arrival order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

std::string SystemNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // Uses localtime_r rather than localtime, so concurrent sessions do not share its static
    // result.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

bool WriteFileAtomic(const fs::path& path, std::string_view bytes, std::string* error) {
    // The process id in the temporary name keeps the host and a second process from writing the
    // same temporary file.
    const fs::path tmp = path.string() + ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            if (error) *error = "cannot write " + tmp.string();
            std::error_code ignored;
            fs::remove(tmp, ignored);
            return false;
        }
    }
    std::error_code ec;
    // Replaces any existing target in one step, so a reader sees the old file or the new one,
    // never a partial write.
    fs::rename(tmp, path, ec);
    if (ec) {
        if (error) *error = "cannot rename " + tmp.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::uint64_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string out;
    char buf[65536];
    // The last chunk is usually short; read then fails but gcount is above 0, so the loop still
    // appends it.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        out.append(buf, static_cast<std::size_t>(in.gcount()));
        // Exceeding the limit gives nullopt rather than a truncated prefix.
        if (out.size() > limit) return std::nullopt;
    }
    return out;
}

std::optional<Filter> MakeFilter(std::string_view status, std::string_view partner,
                                 std::string_view document, std::string_view time,
                                 std::string* error) {
    Filter f;
    const std::string s = Upper(status);
    // An empty status defaults to new documents only.
    if (s.empty() || s == "S1")
        f.status = Filter::Status::New;
    else if (s == "S2")
        f.status = Filter::Status::All;
    else if (s == "S3")
        f.status = Filter::Status::Fetched;
    else {
        if (error) *error = "수신상태 조건이 틀립니다.";
        return std::nullopt;
    }
    f.partner = Upper(partner);
    f.document = Upper(document);
    if (!f.partner.empty() && !IsValidId(f.partner)) {
        if (error) *error = "상대방ID 조건이 틀립니다.";
        return std::nullopt;
    }
    if (!f.document.empty() && !IsValidDocumentName(f.document)) {
        if (error) *error = "문서명 조건이 틀립니다.";
        return std::nullopt;
    }
    // The period is 29 characters: 14 digits, '-', 14 digits; anything else is refused.
    if (!time.empty()) {
        if (time.size() != 29 || time[14] != '-' || !IsTimestamp(time.substr(0, 14)) ||
            !IsTimestamp(time.substr(15))) {
            if (error) *error = "조회기간 조건이 틀립니다.";
            return std::nullopt;
        }
        f.from = std::string(time.substr(0, 14));
        f.to = std::string(time.substr(15));
    }
    return f;
}

bool Store::Matches(const Filter& f, const StoredDocument& d) {
    if (f.status == Filter::Status::New && d.fetch_count != 0) return false;
    if (f.status == Filter::Status::Fetched && d.fetch_count == 0) return false;
    if (!f.partner.empty() && Upper(d.sender) != f.partner) return false;
    if (!f.document.empty() && Upper(d.document) != f.document) return false;
    // The client gives its period to the minute, so the last minute counts as a whole.
    if (!f.from.empty() && (d.sent < f.from || d.sent.substr(0, 12) > f.to.substr(0, 12)))
        return false;
    return true;
}

Store::Store(fs::path state, std::function<std::string()> now)
    : state_(std::move(state)), now_(std::move(now)) {}

bool Store::Init(std::string* error) {
    std::error_code ec;
    fs::create_directories(state_ / "mailbox", ec);
    // The sent folder is only attempted once the mailbox folder succeeded; the first error is the
    // one reported.
    if (!ec) fs::create_directories(state_ / "sent", ec);
    if (ec && error) *error = "cannot create the state folder " + state_.string();
    return !ec;
}

fs::path Store::MailboxDir(std::string_view user) const {
    // Upper-casing makes user names case-insensitive on disk.
    return state_ / "mailbox" / Upper(user);
}
fs::path Store::SentDir(std::string_view user) const {
    return state_ / "sent" / Upper(user);
}

// The id is the now_ timestamp, six digits of microseconds, six of an in-process sequence and the
// process id. The sequence separates ids made in one microsecond, and the pid separates processes.
std::string Store::NewId() const {
    static std::atomic<unsigned> sequence{0};
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count() %
                        1000000;
    char buf[80];
    std::snprintf(buf, sizeof buf, "%s-%06lld-%06u-%d", now_().c_str(),
                  static_cast<long long>(micros), sequence++ % 1000000, ::getpid());
    return buf;
}

std::optional<StoredDocument> Store::Deliver(std::string_view receiver, std::string_view sender,
                                             std::string_view document, char form, bool compress,
                                             std::string_view body, std::string* error) {
    if (!IsValidId(receiver) || !IsValidId(sender) || !IsValidDocumentName(document)) {
        if (error) *error = "invalid receiver, sender or document name";
        return std::nullopt;
    }
    const fs::path dir = MailboxDir(receiver);
    std::error_code ec;
    // A failure here is not checked; the body write below then fails and reports it.
    fs::create_directories(dir, ec);
    StoredDocument d;
    d.id = NewId();
    d.owner = Upper(receiver);
    d.sender = Upper(sender);
    d.document = Upper(document);
    // Any form other than 'B' is stored as text.
    d.form = form == 'B' ? 'B' : 'N';
    d.compress = compress;
    d.size = body.size();
    d.sent = now_();
    // The body is written first, so any meta file a reader lists already has its body in place.
    if (!WriteFileAtomic(dir / (d.id + ".body"), body, error) ||
        !WriteFileAtomic(dir / (d.id + ".meta"), Serialise(DocumentFields(d)), error))
        return std::nullopt;
    return d;
}

// The sender is not written into the row; Deliveries takes it from the folder name.
bool Store::RecordDelivery(DeliveryRow row, std::string* error) {
    const fs::path dir = SentDir(row.sender);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An empty id gets a fresh one; a caller-supplied id is kept, and a row with the same id
    // overwrites the earlier file.
    if (row.id.empty()) row.id = NewId();
    const Fields f{{"document", row.document},
                   {"receiver", row.receiver},
                   {"form", std::string(1, row.form)},
                   {"size", std::to_string(row.size)},
                   {"sent", row.sent},
                   {"mailbox", row.mailbox_id},
                   {"error", row.error}};
    return WriteFileAtomic(dir / (row.id + ".row"), Serialise(f), error);
}

bool Store::MarkFetched(const StoredDocument& doc, std::string* error) {
    // Read again: the count on disk is the one to raise.
    auto current = Find(doc.owner, doc.id);
    if (!current) {
        if (error) *error = "document " + doc.id + " is gone";
        return false;
    }
    // Only the first fetch sets the time; later fetches only raise the count, capped at 999999999.
    current->fetch_count = std::min(current->fetch_count + 1, 999999999u);
    if (current->fetched.empty()) current->fetched = now_();
    return WriteFileAtomic(MailboxDir(doc.owner) / (doc.id + ".meta"),
                           Serialise(DocumentFields(*current)), error);
}

std::optional<StoredDocument> Store::Find(std::string_view user, std::string_view id) const {
    // Meta files over 64 KiB are treated as unreadable.
    auto text = ReadWholeFile(MailboxDir(user) / (std::string(id) + ".meta"), 1 << 16);
    if (!text) return std::nullopt;
    return DocumentFrom(Deserialise(*text), std::string(id), Upper(user));
}

std::vector<StoredDocument> Store::Mailbox(std::string_view user) const {
    std::vector<StoredDocument> out;
    for (const auto& id : Stems(MailboxDir(user), ".meta"))
        if (auto d = Find(user, id)) out.push_back(std::move(*d));
    return out;
}

std::vector<DeliveryRow> Store::Deliveries(std::string_view user) const {
    std::vector<DeliveryRow> out;
    const fs::path dir = SentDir(user);
    for (const auto& id : Stems(dir, ".row")) {
        auto text = ReadWholeFile(dir / (id + ".row"), 1 << 16);
        if (!text) continue;
        const Fields f = Deserialise(*text);
        DeliveryRow r;
        r.id = id;
        r.sender = Upper(user);
        r.document = Get(f, "document");
        r.receiver = Get(f, "receiver");
        const std::string form = Get(f, "form");
        // Any form other than "B" reads as text, and a missing size reads as 0.
        r.form = form == "B" ? 'B' : 'N';
        r.size = Number(f, "size").value_or(0);
        r.sent = Get(f, "sent");
        r.mailbox_id = Get(f, "mailbox");
        r.error = Get(f, "error");
        // Rows without a valid send time are left out.
        if (!IsTimestamp(r.sent)) continue;
        out.push_back(std::move(r));
    }
    return out;
}

std::optional<std::string> Store::Body(const StoredDocument& doc) const {
    auto body = ReadWholeFile(MailboxDir(doc.owner) / (doc.id + ".body"));
    // A body whose length differs from the size recorded in its meta file is refused.
    if (body && body->size() != doc.size) return std::nullopt;
    return body;
}

}  // namespace edihost
