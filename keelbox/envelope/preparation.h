#pragma once
// Send preparation: turns the files of the send folder into one merged send file,
// "SENDFILE.TMP" in the OUT folder, generating or checking their envelope headers first and
// compressing every document last, as the settings ask.

#include <filesystem>
#include <string>
#include <vector>

#include "keelbox/frame/error_log.h"
#include "keelbox/frame/message_router.h"
#include "keelbox/frame/settings.h"

namespace keelbox::envelope {

// The compression component's call (ZipUnzip): reserved 0, mode 1 compresses, -1 fails.
using ZipFunction = int (*)(int reserved, int mode, const char* fileName);

enum class OperationKind { Send, SendAndReceive };

struct PreparationContext {
    const UserInfo& user;
    std::vector<HeaderEntry> headerInfo;
    MessageRouter& router;
    OperationKind kind = OperationKind::Send;
    ZipFunction zip = nullptr;
};

// Run counters: the send files found by the last step that counted them.
struct StepOutcome {
    bool ok = false;
    int sendFiles = 0;
};

struct PreparationResult {
    bool ok = false;
    int sendResult = 0;  // meaningful on failure
    int sendFiles = 0;
    int faults = 0;  // faulty send files of the header check
};

std::filesystem::path SendFolderOf(const UserInfo& user);
std::filesystem::path ResultFolderOf(const UserInfo& user);

StepOutcome GenerateHeaders(PreparationContext& context);
// Faults go to the error log; a stop ends the check as failed.
StepOutcome CheckHeaders(PreparationContext& context, ErrorLog& errors);
StepOutcome MergeSendFiles(PreparationContext& context);
StepOutcome CompressSendFile(PreparationContext& context);

PreparationResult PrepareSendFiles(PreparationContext& context);

// The notice for an empty send folder, which depends on the operation.
void NoSendFileNotice(PreparationContext& context);

}  // namespace keelbox::envelope
