#pragma once
// Posting a document into a user's mailbox from outside a session: bank-made transfer data,
// notices, upgrade documents or any file. Writes into the state folder the running host reads
// on every request, so the next receive hands it out.

#include <filesystem>
#include <optional>
#include <string>

#include "tools/edihost/store.h"

namespace edihost {

enum class PostKind { Ap200, Notice, Upgrade, File };

struct PostRequest {
    std::filesystem::path state;
    std::string to;
    PostKind kind = PostKind::File;
    std::filesystem::path file;
    std::string document;   // empty: the kind's default (AP200, INFOR); required for upgrade, file
    std::string from;       // empty: the kind's default (the bank's ID, UPGRADE, HOST)
    bool compress = false;  // hand it out compressed when the host runs with --compress marked
};

std::optional<PostKind> ParsePostKind(std::string_view text);

// The stored document, or nothing with the reason in `error`.
std::optional<StoredDocument> PostDocument(const PostRequest& request, std::string* error);

}  // namespace edihost
