/*
 * Runs one client session over a Channel: key exchange, then login, then a loop of requests until
 * logout or the first failed read, write or session-ending step. After the key exchange, every
 * framed packet is encrypted with the session cipher. Uploads are decrypted, split into documents
 * and delivered into receivers' mailboxes, and an AP300 sent to the bank is answered at once with
 * an AP400 back to the sender. Receives build a batch from the mailbox and mark its documents
 * fetched only after the client confirms. Optional drop points end a session at named steps.
 */
#include "tools/edihost/session.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "platform/text/cp949.h"
#include "tools/edihost/bank.h"
#include "tools/edihost/gzip.h"
#include "tools/edihost/request.h"
#include "tools/edihost/results.h"

namespace edihost {
namespace {

// A head announcing more than 1 MiB is rejected before any of the payload is read.
constexpr std::size_t kMaxPacket = 1 << 20;  // requests are a few hundred bytes
// Uploads are read and fed to the decrypting opener in pieces of at most 64 KiB.
constexpr std::size_t kUploadPiece = 64 << 10;
constexpr std::string_view kBatchFile = "EDIBATCH.TMP";
constexpr std::string_view kDeliveryFile = "RPTEDI.TMP";
constexpr std::string_view kReceiptFile = "RPTRECV.TMP";

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// "SEND_MSG" or "SEND_MSG_" + suffix.
bool HasBase(std::string_view name, std::string_view base) {
    // Example: with base "SEND_MSG", "SEND_MSG" and "SEND_MSG_X" match, while "SEND_MSG_" and
    // "SEND_MSGX" do not.
    return name == base ||
           (name.size() > base.size() + 1 && name.starts_with(base) && name[base.size()] == '_');
}

// Request values are CP949 from outside; the log holds them as UTF-8 and never a password.
std::string Shown(std::string_view cp949) {
    // Converts at most the first 64 bytes for the log line.
    return platform::text::FromCp949(cp949.substr(0, 64));
}

}  // namespace

// Produces one delivery row for each document and each of its receivers, and records it whether
// the copy succeeded or not. An unknown receiver or a failed Deliver leaves error text in the row
// and counts as refused. A delivered copy stores its mailbox ID in the row so the delivery list
// can look up its fetch state later.
DeliveryOutcome DeliverDocuments(const HostContext& host, const Users& users,
                                 std::string_view sender,
                                 const std::vector<UploadedDocument>& documents) {
    DeliveryOutcome outcome;
    Store& store = *host.store;
    for (const auto& doc : documents) {
        for (const auto& receiver : doc.header.receivers) {
            DeliveryRow row{{},       Upper(sender),   doc.header.document, receiver,
                            doc.form, doc.body.size(), store.Now(),         {},
                            {}};
            std::string error;
            std::optional<StoredDocument> copy;
            if (!users.Known(receiver)) {
                row.error = "수신자ID오류";
                ++outcome.refused;
            } else if (!(copy = store.Deliver(receiver, sender, doc.header.document, doc.form,
                                              doc.compressed, doc.body, &error))) {
                row.error = "배달오류";
                host.log->Line("delivery to " + receiver + " failed: " + error);
                ++outcome.refused;
            } else {
                row.mailbox_id = copy->id;
                ++outcome.delivered;
            }
            if (!store.RecordDelivery(row, &error))
                host.log->Line("delivery row not stored: " + error);
            host.log->Line("deliver " + doc.header.document + " " + row.sender + " -> " + receiver +
                           " " + std::to_string(doc.body.size()) + " bytes" +
                           (row.error.empty() ? "" : " refused: " + row.error));
            // Only a successful copy of an AP300 to the bank's ID goes on to the bank's answer.
            if (!copy || receiver != users.bank_id || doc.header.document != "AP300") continue;
            // The bank takes the request at once and writes its answer to the sender.
            if (!store.MarkFetched(*copy, &error)) host.log->Line("bank: " + error);
            int skipped = 0;
            // The rules are read afresh for every request, so edits to rules.txt apply without a
            // restart.
            const auto rules = BankRules::Load(store.state() / "rules.txt", &skipped);
            if (skipped)
                host.log->Line("bank: rules.txt lines skipped: " + std::to_string(skipped));
            const auto answer = AnswerTransferRequest(doc.body, rules, &error);
            if (!answer) {
                host.log->Line("bank: no answer to " + copy->id + ": " + error);
                continue;
            }
            // The bank's ledger of charged rows: a row charged twice is there twice.
            std::ofstream ledger(store.state() / "charges.log", std::ios::app | std::ios::binary);
            for (const std::string& row : answer->charged)
                ledger << row << '\n';
            // The answer goes to the sender as AP400, form 'N', uncompressed. Its row is recorded
            // even when the delivery fails, carrying the error text and an empty mailbox ID.
            auto reply =
                store.Deliver(sender, users.bank_id, "AP400", 'N', false, answer->document, &error);
            DeliveryRow bank_row{{},
                                 users.bank_id,
                                 "AP400",
                                 Upper(sender),
                                 'N',
                                 answer->document.size(),
                                 store.Now(),
                                 reply ? reply->id : std::string(),
                                 reply ? "" : "배달오류"};
            if (!store.RecordDelivery(bank_row, &error)) host.log->Line("bank: " + error);
            // answered counts only replies that actually reached the sender's mailbox.
            if (reply) ++outcome.answered;
            host.log->Line("bank: AP400 to " + Upper(sender) + " rows " +
                           std::to_string(answer->rows) + " transferred " +
                           std::to_string(answer->transferred) + " failed " +
                           std::to_string(answer->failed));
        }
    }
    return outcome;
}

// For each mailbox document that matches the filter and whose body can be read, appends a header
// and then the body. A packed document gets form 'C' with both its original and packed sizes. Any
// other keeps its stored form with a packed size of 0. The documents list follows the same order
// as the bytes, so a later MarkFetched covers exactly what was sent.
Batch BuildBatch(const Store& store, std::string_view user, const Filter& filter,
                 CompressMode mode) {
    Batch batch;
    const std::vector<std::string> receivers{Upper(user)};
    for (auto& doc : store.Mailbox(user)) {
        if (!Store::Matches(filter, doc)) continue;
        auto body = store.Body(doc);
        if (!body) continue;  // a body that went missing is left for the next request
        const bool pack =
            mode == CompressMode::All || (mode == CompressMode::Marked && doc.compress);
        if (pack) {
            const std::string packed = GzipCompress(*body);
            batch.bytes +=
                FormatHeader('C', body->size(), packed.size(), doc.sender, doc.document, receivers);
            batch.bytes += packed;
        } else {
            batch.bytes +=
                FormatHeader(doc.form, body->size(), 0, doc.sender, doc.document, receivers);
            batch.bytes += *body;
        }
        batch.documents.push_back(std::move(doc));
    }
    return batch;
}

Session::Session(const HostContext& host, Channel& channel, std::string peer)
    : host_(host), channel_(channel), peer_(std::move(peer)) {}

// Listed in the order a session reaches them; main accepts --drop-at only from this list.
const std::vector<std::string>& DropSteps() {
    static const std::vector<std::string> steps{"upload-begun", "upload-stored", "batch-sent",
                                                "receipt-confirmed"};
    return steps;
}

// A step named by --drop-at always drops without drawing a number. Otherwise each call draws once
// from the shared generator and drops when the draw modulo 100 is below the percent. Example: at
// 25, draws ending 00 to 24 drop. The sequence of drops therefore depends on how many steps all
// earlier sessions reached.
bool Session::DropAt(std::string_view step) const {
    const HostOptions& o = host_.options;
    bool drop = o.drop_at == step;
    if (!drop && o.drop_percent > 0 && host_.drop_chance)
        drop = int((*host_.drop_chance)() % 100) < o.drop_percent;
    if (drop) Log("dropped at " + std::string(step));
    return drop;
}

// The user column is "-" until login sets user_.
void Session::Log(std::string_view what) const {
    host_.log->Line(peer_ + " " + (user_.empty() ? "-" : user_) + " " + std::string(what));
}

// Reads the 15-byte head, and ParseSize tolerates blanks around the ten digits. Until ExchangeKeys
// sets cipher_, payloads are returned as they arrive; after that, each one is decrypted, and a
// failure returns nothing, which ends the session.
std::optional<std::string> Session::ReadPacket() {
    std::string head, payload;
    if (!channel_.Read(15, head)) return std::nullopt;
    const auto length = ParseSize(std::string_view(head).substr(5));
    if (head.compare(0, 5, "size:") != 0 || !length || *length > kMaxPacket) {
        Log("bad packet prefix");
        return std::nullopt;
    }
    if (!channel_.Read(static_cast<std::size_t>(*length), payload)) return std::nullopt;
    if (!cipher_) return payload;
    auto plain = cipher_->Decrypt(payload);
    if (!plain) Log("packet does not decrypt");
    return plain;
}

// Encrypts before framing, so the head carries the ciphertext length.
bool Session::SendPacket(std::string_view document) {
    if (!cipher_) return channel_.Write(FramePacket(document));
    return channel_.Write(FramePacket(cipher_->Encrypt(document)));
}

// Takes the message as UTF-8, logs it as is, and sends it as CP949. It returns the send result, so
// a handler that returns it keeps the session going after a refusal is delivered.
bool Session::Refuse(std::string_view code, std::string_view message) {
    Log("NAK " + std::string(code) + " " + std::string(message));
    return SendPacket(NakDocument(code, platform::text::ToCp949(message)));
}

// Runs in this order: GET_SERVERKEY, the key size reply, the client's ACK, then the raw key bytes.
// Next come SEND_SESSIONKEY with FILESIZE equal to the modulus bytes plus 32, an ACK, and the raw
// envelope of that size. After it opens, a final ACK follows. Example: with a 256-byte modulus,
// only a 288-byte envelope is accepted.
bool Session::ExchangeKeys() {
    auto doc = ReadPacket();
    if (!doc) return false;
    Request req = ParseRequest(*doc);
    if (req.name != "GET_SERVERKEY") {
        Refuse("90", "암호화키 교환부터 하십시오.");
        return false;
    }
    const std::string key = host_.key->ServerKeyBytes();
    if (!SendPacket(NamedReply("GET_SERVERKEY", "SERVER.KEY", std::to_string(key.size()))))
        return false;
    auto ack = ReadPacket();
    if (!ack || Upper(ElementText(*ack, "TYPE")) != "ACK") {
        Log("server key refused by the client");
        return false;
    }
    // The key goes out raw, without a size head; the client knows its length from the reply.
    if (!channel_.Write(key)) return false;
    doc = ReadPacket();
    if (!doc) return false;
    req = ParseRequest(*doc);
    const auto size = ParseSize(req.file_size);
    const std::size_t want = host_.key->ModulusBytes() + 32;
    if (req.name != "SEND_SESSIONKEY" || !size || *size != want) {
        Refuse("91", "세션키의 크기가 틀립니다.");
        return false;
    }
    if (!SendPacket(AckDocument())) return false;
    std::string envelope;
    // The envelope also arrives raw, with exactly the size that was checked above.
    if (!channel_.Read(want, envelope)) return false;
    auto session_key = host_.key->OpenEnvelope(envelope);
    if (!session_key) {
        Refuse("92", "세션키를 확인할 수 없습니다.");
        return false;
    }
    if (!SendPacket(AckDocument())) return false;
    // The cipher is set only after the last ACK was sent in plain text, so everything from the
    // login onward is encrypted.
    cipher_.emplace(*session_key);
    Log("session key accepted");
    return true;
}

// Reads the users file afresh for each login. The user is looked up by the given USERID, and the
// password must equal the untrimmed PASSWD byte for byte. Every refusal here ends the session.
bool Session::Login() {
    auto doc = ReadPacket();
    if (!doc) return false;
    const Request req = ParseRequest(*doc);
    if (req.name != "LOGIN") {
        Refuse("10", "로그인이 필요합니다.");
        return false;
    }
    std::string error;
    auto users = LoadUsers(host_.options.users_file, &error);
    if (!users) {
        Log(error);
        Refuse("19", "호스트의 사용자 정보를 읽을 수 없습니다.");
        return false;
    }
    users_ = std::move(*users);
    const User* user = users_.Find(req.user_id);
    if (!user) {
        Log("login refused for " + Shown(req.user_id));
        Refuse("11", "등록되지 않은 사용자ID 입니다.");
        return false;
    }
    if (user->password != req.password) {
        Log("login refused for " + user->id + ": wrong password");
        Refuse("12", "비밀번호가 틀립니다.");
        return false;
    }
    // Keeps the ID as spelled in the users file, which every later mailbox, store and log call
    // uses.
    user_ = user->id;
    Log("login " + Shown(req.login_id));
    return SendPacket(AckDocument());
}

// Requests are served only after both setup steps succeed. The loop ends on logout, on a failed
// read, or when Serve returns false.
void Session::Run() {
    Log("connected");
    if (ExchangeKeys() && Login()) {
        bool logged_out = false;
        while (!logged_out) {
            auto doc = ReadPacket();
            if (!doc || !Serve(*doc, logged_out)) break;
        }
    }
    Log("closed");
}

// The name is upper-cased before matching, so lower-case requests are served too. LOGOUT is
// handled before --refuse, so a forced refusal never prevents logging out.
bool Session::Serve(const std::string& document, bool& logged_out) {
    const Request req = ParseRequest(document);
    const std::string name = Upper(req.name);
    if (name == "LOGOUT") {
        Log("logout");
        logged_out = true;
        return SendPacket(AckDocument());
    }
    if (!host_.options.refuse.empty() && HasBase(name, host_.options.refuse)) {
        Log("refused as asked: " + Shown(req.name));
        return Refuse("98", "요청하신 업무를 처리할 수 없습니다. 잠시 후 다시 하십시오.");
    }
    if (HasBase(name, "SEND_MSG")) return ReceiveUpload(req);
    if (HasBase(name, "RECEIVE_MSG"))
        return HandOutBatch(req, host_.options.reply_full_name ? req.name : "RECEIVE_MSG");
    // Result lists match only these exact names, with no suffix.
    if (name == "GET_SENDRSLT") return HandOutList(req, true);
    if (name == "GET_RECEIVERSLT") return HandOutList(req, false);
    Log("unknown request " + Shown(req.name));
    return Refuse("99", "지원하지 않는 요청입니다.");
}

// Accepts a size from 1 to max_upload (64 MiB unless given). After the ACK, that many raw
// encrypted bytes follow, without a frame. cipher_ is always set here because Serve runs only
// after ExchangeKeys.
bool Session::ReceiveUpload(const Request& req) {
    const auto size = ParseSize(req.file_size);
    if (!size || *size == 0 || *size > host_.options.max_upload) {
        return Refuse("21", "파일의 크기가 틀립니다.");
    }
    if (!SendPacket(AckDocument())) return false;
    // Each piece is decrypted as it arrives; a file that will not open is still read to its
    // end before the refusal, so the client hears the NAK where it waits for it.
    SeedOpener opener = cipher_->Opener(static_cast<std::size_t>(*size));
    std::string piece;
    if (DropAt("upload-begun")) {
        // Half the file arrives, then the line goes.
        channel_.Read(static_cast<std::size_t>(std::max<std::uint64_t>(
                          1, std::min<std::uint64_t>(*size / 2, kUploadPiece))),
                      piece);
        return false;
    }
    for (std::uint64_t left = *size; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(left, kUploadPiece));
        if (!channel_.Read(n, piece)) return false;
        opener.Feed(piece);
        left -= n;
    }
    auto plain = opener.Finish();
    if (!plain) return Refuse("22", "파일을 복호화할 수 없습니다.");
    // The split's error text reaches the client as NAK 23, converted to CP949 by Refuse.
    const auto split = SplitUpload(*plain, user_, host_.options.max_upload);
    if (!split.error.empty()) {
        Log("upload " + Shown(req.file_name) + " refused: " + split.error);
        return Refuse("23", split.error);
    }
    std::string error;
    // Rereads the users file so receivers added since login are known; if the read fails, the copy
    // from login is used.
    auto users = LoadUsers(host_.options.users_file, &error);
    if (users) users_ = std::move(*users);
    const auto outcome = DeliverDocuments(host_, users_, user_, split.documents);
    Log("upload " + Shown(req.file_name) + " documents " + std::to_string(split.documents.size()) +
        " delivered " + std::to_string(outcome.delivered) + " refused " +
        std::to_string(outcome.refused));
    // The documents are already delivered when this drop fires; the client just never hears the
    // ACK.
    if (DropAt("upload-stored")) return false;
    return SendPacket(AckDocument());
}

// The reply announces the encrypted size. The client must answer with TYPE ACK, and then the
// sealed bytes follow raw. Any other answer ends the session.
bool Session::SendFile(const std::string& reply_name, std::string_view file_name,
                       std::string_view plain) {
    const std::string sealed = cipher_->Encrypt(plain);
    if (!SendPacket(NamedReply(reply_name, file_name, std::to_string(sealed.size())))) return false;
    auto answer = ReadPacket();
    if (!answer) return false;
    if (Upper(ElementText(*answer, "TYPE")) != "ACK") {
        Log("file refused by the client: " + Shown(ElementText(*answer, "MSG")));
        return false;
    }
    return channel_.Write(sealed);
}

// When nothing matches, NOMESSAGE with size 0 is sent and no confirmation is awaited.
bool Session::HandOutBatch(const Request& req, const std::string& reply_name) {
    std::string why;
    const auto filter = MakeFilter(req.status, req.user_id, req.msg_name, req.time, &why);
    if (!filter) return Refuse("31", why);
    const Batch batch = BuildBatch(*host_.store, user_, *filter, host_.options.compress);
    if (batch.documents.empty()) {
        Log("receive: nothing waits (" + req.status + ")");
        return SendPacket(NamedReply(reply_name, "NOMESSAGE", "0"));
    }
    Log("receive: " + std::to_string(batch.documents.size()) + " documents, " +
        std::to_string(batch.bytes.size()) + " bytes (" + req.status + ")");
    if (!SendFile(reply_name, kBatchFile, batch.bytes)) return false;
    if (DropAt("batch-sent")) return false;
    // The documents count as fetched only once the client confirms the file.
    auto confirm = ReadPacket();
    if (!confirm) return false;
    // A confirmation is an ACK without NAME. Anything else is served as a new request, and the
    // batch stays unfetched so a later receive hands it out again. A LOGOUT here gets its ACK, and
    // the session then ends.
    if (Upper(ElementText(*confirm, "TYPE")) != "ACK" || !ElementText(*confirm, "NAME").empty()) {
        Log("receive not confirmed");
        bool logged_out = false;
        return Serve(*confirm, logged_out) && !logged_out;
    }
    // A document that cannot be marked is only logged; the client still gets the ACK.
    for (const auto& doc : batch.documents) {
        std::string error;
        if (!host_.store->MarkFetched(doc, &error)) Log(error);
    }
    Log("receive confirmed");
    // Fires after marking, so the documents count as fetched although the client gets no final
    // ACK.
    if (DropAt("receipt-confirmed")) return false;
    return SendPacket(AckDocument());
}

bool Session::HandOutList(const Request& req, bool deliveries) {
    std::string why;
    // A list without a status asks for every row; only the mailbox defaults to new documents.
    auto filter = MakeFilter(req.status.empty() ? "S2" : req.status, req.user_id, req.msg_name,
                             req.time, &why);
    if (!filter) return Refuse("41", why);
    const std::string list = deliveries ? DeliveryList(*host_.store, user_, *filter)
                                        : ReceiptList(*host_.store, user_, *filter);
    const std::string name = deliveries ? "GET_SENDRSLT" : "GET_RECEIVERSLT";
    // Each record is 90 bytes, so dividing by 90 gives the record count.
    Log(name + ": " + std::to_string(list.size() / 90) + " records (" + req.status + ")");
    if (list.empty()) return SendPacket(NamedReply(name, "NOMESSAGE", "0"));
    // A list is sent through SendFile like a batch, but without the confirmation and fetch marking
    // that a batch needs.
    return SendFile(name, deliveries ? kDeliveryFile : kReceiptFile, list);
}

}  // namespace edihost
