/*
 * Checks a post request, fills in the defaults for its kind, and reads the given file. It then
 * stores the file's bytes straight into the recipient's mailbox through Store and records a
 * delivery row, as if the document had been sent. The document name is converted to CP949 and
 * upper-cased, and the sender is upper-cased; the recipient ID is checked exactly as given. Ap200
 * and notice documents are stored with form 'N', and upgrades and files with 'B'.
 */
#include "tools/edihost/post.h"

#include <cctype>

#include "platform/text/cp949.h"
#include "tools/edihost/envelope.h"
#include "tools/edihost/users.h"

namespace edihost {
namespace {

// The read limit handed to ReadWholeFile, 256 MiB.
constexpr std::uint64_t kMaxPost = 256ull << 20;

// Converts byte by byte with toupper on unsigned char. The program never sets a locale, so only
// ASCII letters change and CP949 lead and trail bytes pass through untouched.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<PostKind> ParsePostKind(std::string_view text) {
    if (text == "ap200") return PostKind::Ap200;
    if (text == "notice") return PostKind::Notice;
    if (text == "upgrade") return PostKind::Upgrade;
    if (text == "file") return PostKind::File;
    return std::nullopt;
}

std::optional<StoredDocument> PostDocument(const PostRequest& r, std::string* error) {
    // The name is typed as UTF-8 on the command line; the host keeps it in CP949.
    std::string document = Upper(platform::text::ToCp949(r.document)), from = Upper(r.from);
    // 'B' is kept for upgrade and file posts. The result lists show 'B' as "이진" and any other form
    // as "텍스트".
    char form = 'B';
    switch (r.kind) {
        case PostKind::Ap200:
            if (document.empty()) document = "AP200";
            if (from.empty()) from = std::string(kDefaultBankId);
            form = 'N';
            break;
        case PostKind::Notice:
            if (document.empty()) document = "INFOR";
            if (from.empty()) from = "UPGRADE";
            form = 'N';
            break;
        case PostKind::Upgrade:
            if (from.empty()) from = "UPGRADE";
            break;
        case PostKind::File:
            if (from.empty()) from = "HOST";
            break;
    }
    // Only ap200 and notice supply a default name, so an upgrade or file post without --docname
    // stops here.
    if (document.empty()) {
        if (error) *error = "--docname is required for this kind";
        return std::nullopt;
    }
    // The recipient is validated as typed and is not upper-cased, unlike the sender and the name.
    if (!IsValidDocumentName(document) || !IsValidId(from) || !IsValidId(r.to)) {
        if (error)
            *error = "invalid --to, --from or --docname (IDs: 1-10 letters/digits, names 1-6)";
        return std::nullopt;
    }
    auto body = ReadWholeFile(r.file, kMaxPost);
    if (!body || body->empty()) {
        if (error) *error = "cannot read a non-empty --file " + r.file.string();
        return std::nullopt;
    }
    // Opens its own Store on the state folder, separate from any running host, which picks the
    // document up on its next request.
    Store store(r.state);
    if (!store.Init(error)) return std::nullopt;
    auto doc = store.Deliver(r.to, from, document, form, r.compress, *body, error);
    if (!doc) return std::nullopt;
    DeliveryRow row{{},        doc->sender, doc->document, doc->owner, form,
                    doc->size, doc->sent,   doc->id,       {}};
    std::string ignored;
    (void)store.RecordDelivery(row, &ignored);
    return doc;
}

}  // namespace edihost
