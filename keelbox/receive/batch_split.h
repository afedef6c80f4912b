#pragma once
// The received batch "EDIBATCH" of the receive folder, split into one file per document.
// Ordinary documents become files of the receive folder named after the document (appended to
// an existing one when "APPENDCHECK" is on); documents of the service itself ("UPGRADE" as
// sender) carry a notice or upgrade files and go to the result folder, where they trigger the
// closing actions of the transfer window. The batch is read once; its documents are found
// over its bytes (batch_reader.h) and stored one after the other.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "keelbox/frame/message_router.h"
#include "keelbox/frame/settings.h"
#include "keelbox/receive/batch_reader.h"

namespace keelbox {

// The compression component's call (ZipUnzip): reserved 0, mode -1 decompresses a ".gz" file
// into the same name without the suffix.
using UnzipFunction = int (*)(int reserved, int mode, const char* fileName);

// Split results besides the document count.
namespace split_result {
inline constexpr int kNothingOrCopyFailed = 0;
inline constexpr int kNoBatch = -1;
inline constexpr int kFormatError = -3;
}  // namespace split_result

inline constexpr std::string_view kBatchName = "EDIBATCH";
// The folder of the receive folder where a batch that cannot be read is kept.
inline constexpr std::string_view kUnreadableFolder = "Unreadable";
inline constexpr std::string_view kWorkingName = "batchedi";
inline constexpr std::string_view kNoticeFile = "notice.inf";
inline constexpr std::string_view kRegistryUpdateFile = "UPREG.DAT";

// Set by the split for the transfer window, acted on when it closes.
struct ReceiveFlags {
    bool noticeReceived = false;
    bool upgradeReceived = false;
    bool registryUpdateReceived = false;
};

struct SplitContext {
    const UserInfo& user;  // "RECVDIR", "RESULTDIR", "APPENDCHECK"
    MessageRouter& router;
    ReceiveFlags& flags;
    UnzipFunction unzip = nullptr;
};

// Splits "EDIBATCH": the number of documents (>= 1), 0 (nothing split, or a copy failure),
// -1 (no batch) or -3 (a format error). On success the batch is deleted. After a copy failure
// it stays, and every file the split wrote is as it was before, for the next run to split it
// again. After a format error it is moved into the folder kUnreadableFolder of the receive
// folder, with every document split before the error stored.
int SplitBatch(SplitContext& context);

// Stores one ordinary document from the working file "batchedi" of the receive folder under
// its name (UTF-8 file name), appending or replacing as "APPENDCHECK" says, and deletes the
// working file. False when the document could not be stored.
bool AppendDocument(SplitContext& context, const std::string& fileName);

// The path of a file of the folder: an existing entry of that name in another letter case
// when there is one, else the name itself.
std::filesystem::path FileInFolder(const std::filesystem::path& folder, const std::string& name);

}  // namespace keelbox
