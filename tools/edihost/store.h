#pragma once
// The host's state on disk: one mailbox folder per user with every document delivered to it,
// and one folder of delivery rows per sender. Every request reads the folders afresh and every
// write goes to a temporary file that is renamed into place, so a second process (the post
// command) can add documents while the host runs.
//
//   <state>/mailbox/<USER>/<id>.body   the document body (never compressed)
//   <state>/mailbox/<USER>/<id>.meta   key=value lines; written last, so it marks a whole document
//   <state>/sent/<USER>/<id>.row       one delivery row: a document sent to one receiver

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace edihost {

// Local time as YYYYMMDDhhmmss.
std::string SystemNow();

struct StoredDocument {
    std::string id, owner, sender, document;
    char form = 'N';        // 'N' text, 'B' binary
    bool compress = false;  // arrived compressed, or posted to be handed out compressed
    std::uint64_t size = 0;
    std::string sent;  // YYYYMMDDhhmmss
    unsigned fetch_count = 0;
    std::string fetched;  // first fetch, YYYYMMDDhhmmss; empty until then
};

struct DeliveryRow {
    std::string id, sender, document, receiver;
    char form = 'N';
    std::uint64_t size = 0;
    std::string sent;
    std::string mailbox_id;  // the receiver's copy; empty when it could not be delivered
    std::string error;       // UTF-8, empty when delivered
};

// Which documents a request asks for.
struct Filter {
    enum class Status { New, Fetched, All } status = Status::New;
    std::string partner;   // upper case; empty for any
    std::string document;  // upper case; empty for any
    std::string from, to;  // YYYYMMDDhhmmss, inclusive; empty for no period
};

// STATUS "S1" or empty: new only; "S3": fetched only; "S2": both. TIME empty or
// "YYYYMMDDhhmmss-YYYYMMDDhhmmss". On refusal says why (UTF-8).
std::optional<Filter> MakeFilter(std::string_view status, std::string_view partner,
                                 std::string_view document, std::string_view time,
                                 std::string* error);

class Store {
public:
    explicit Store(std::filesystem::path state, std::function<std::string()> now = SystemNow);

    [[nodiscard]] bool Init(std::string* error);
    const std::filesystem::path& state() const { return state_; }
    std::string Now() const { return now_(); }

    std::optional<StoredDocument> Deliver(std::string_view receiver, std::string_view sender,
                                          std::string_view document, char form, bool compress,
                                          std::string_view body, std::string* error);
    [[nodiscard]] bool RecordDelivery(DeliveryRow row, std::string* error);
    [[nodiscard]] bool MarkFetched(const StoredDocument& doc, std::string* error);

    // Sorted by arrival; unreadable entries are left out.
    std::vector<StoredDocument> Mailbox(std::string_view user) const;
    std::vector<DeliveryRow> Deliveries(std::string_view user) const;
    std::optional<StoredDocument> Find(std::string_view user, std::string_view id) const;
    std::optional<std::string> Body(const StoredDocument& doc) const;

    static bool Matches(const Filter& filter, const StoredDocument& doc);

private:
    std::filesystem::path state_;
    std::function<std::string()> now_;

    std::filesystem::path MailboxDir(std::string_view user) const;
    std::filesystem::path SentDir(std::string_view user) const;
    std::string NewId() const;
};

// Writes the bytes to a temporary file beside the target and renames it into place.
[[nodiscard]] bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                                   std::string* error);
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::uint64_t limit = UINT64_MAX);

}  // namespace edihost
