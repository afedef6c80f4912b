#pragma once
// One client session on the host side, in the order the clients follow: server key out,
// sealed session key in, encrypted login, then requests (send a file, fetch the waiting
// documents, fetch a result list) until logout. Every refusal is a NAK with a Korean message;
// a client that breaks the order or goes silent ends the session, never the host.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/edihost/crypto.h"
#include "tools/edihost/envelope.h"
#include "tools/edihost/log.h"
#include "tools/edihost/request.h"
#include "tools/edihost/store.h"
#include "tools/edihost/users.h"

namespace edihost {

// Which bodies a batch carries compressed (form "C"): none, those that arrived compressed or
// were posted with --compress, or all.
enum class CompressMode { None, Marked, All };

struct HostOptions {
    std::filesystem::path state;
    std::filesystem::path users_file;
    int timeout_seconds = 30;
    std::uint64_t max_upload = 64ull << 20;
    CompressMode compress = CompressMode::None;
    // Named replies to RECEIVE_MSG_<code> carry the bare "RECEIVE_MSG" unless this is set;
    // then they repeat the request's full name.
    bool reply_full_name = false;
    // A request kind (its name without the "_<code>" suffix, upper case) that is refused
    // with a NAK after login, for trying how clients take a refusal; empty for none.
    std::string refuse;
    // Where the host drops the connection, for trying a client's recovery: one of the steps
    // of DropSteps(), or empty. With drop_percent above 0 every step drops with that chance.
    std::string drop_at;
    int drop_percent = 0;
    std::uint32_t drop_seed = 1;
};

// The steps a connection can be dropped at: "upload-begun" (half the send file read, nothing
// delivered), "upload-stored" (documents delivered and answered by the bank, the
// acknowledgement not sent), "batch-sent" (a receive batch written, its confirmation not
// read), "receipt-confirmed" (documents counted as fetched, the final acknowledgement not
// sent).
const std::vector<std::string>& DropSteps();

struct HostContext {
    HostOptions options;
    const HostKey* key = nullptr;
    Store* store = nullptr;
    const Logger* log = nullptr;
    std::mt19937* drop_chance = nullptr;  // with drop_percent
};

// A byte stream with a time-out on every read and write.
class Channel {
public:
    virtual ~Channel() = default;
    // Exactly n bytes, or false on time-out, end of stream or error.
    virtual bool Read(std::size_t n, std::string& out) = 0;
    virtual bool Write(std::string_view bytes) = 0;
};

struct DeliveryOutcome {
    int delivered = 0;  // receiver copies stored
    int refused = 0;    // receivers unknown to the host
    int answered = 0;   // result documents the bank wrote
};

// Stores every document in the mailbox of each receiver, records a delivery row per receiver
// for the sender, and lets the bank answer the transfer requests it receives.
DeliveryOutcome DeliverDocuments(const HostContext& host, const Users& users,
                                 std::string_view sender,
                                 const std::vector<UploadedDocument>& documents);

struct Batch {
    std::string bytes;
    std::vector<StoredDocument> documents;
};
// The waiting documents that match, each behind its envelope header, in arrival order.
Batch BuildBatch(const Store& store, std::string_view user, const Filter& filter,
                 CompressMode mode);

class Session {
public:
    Session(const HostContext& host, Channel& channel, std::string peer);
    void Run();

private:
    const HostContext& host_;
    Channel& channel_;
    std::string peer_;
    std::optional<SeedCipher> cipher_;
    std::string user_;
    Users users_;

    void Log(std::string_view what) const;
    // Whether the connection is to be dropped at this step (logged when it is).
    bool DropAt(std::string_view step) const;
    std::optional<std::string> ReadPacket();
    bool SendPacket(std::string_view document);
    bool Refuse(std::string_view code, std::string_view utf8_message);
    bool ExchangeKeys();
    bool Login();
    bool Serve(const std::string& document, bool& logged_out);
    bool ReceiveUpload(const Request& request);
    bool HandOutBatch(const Request& request, const std::string& reply_name);
    bool HandOutList(const Request& request, bool deliveries);
    bool SendFile(const std::string& reply_name, std::string_view file_name,
                  std::string_view plain);
};

}  // namespace edihost
