// Merge: every send file, whole and in listing order, into "SENDFILE.TMP" in the OUT folder;
// each file is read once and written as it stands.

#include <system_error>

#include "keelbox/envelope/preparation.h"
#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/file_io.h"

namespace keelbox::envelope {

std::filesystem::path SendFolderOf(const UserInfo& user) {
    // The settings keep the folder as CP949 text.
    return PathFromCp949(user.sendDir);
}

std::filesystem::path ResultFolderOf(const UserInfo& user) {
    return PathFromCp949(user.resultDir);
}

StepOutcome MergeSendFiles(PreparationContext& context) {
    StepOutcome outcome;
    MessageRouter& router = context.router;
    // The OUT folder is created if needed; a failure there is ignored here and shows up as the
    // open failure below.
    const std::filesystem::path outFolder = OutFolderFor(context.user.sendDir);
    std::error_code ec;
    std::filesystem::create_directories(outFolder, ec);
    // "wb" empties any merged file left from an earlier run.
    File merged = OpenFile(outFolder / std::string(kMergedFile), "wb");
    if (!merged) {
        router.Notice("송신문서를 Merge할 임시파일을 open할수 없습니다.[mg]");
        return outcome;
    }
    for (const std::filesystem::path& file : ListSendFiles(SendFolderOf(context.user))) {
        ++outcome.sendFiles;
        File in = OpenFile(file, "rb");
        if (!in) {
            std::u8string name = file.filename().u8string();
            router.Notice(Format("EDI파일(%s)을 open할수 없습니다.[mg]",
                                 std::string(name.begin(), name.end()).c_str()));
            return outcome;
        }
        std::optional<std::string> bytes = ReadRest(in.get());
        // Each file's bytes go in unchanged; a read or write failure stops the step with the
        // merged file partly written.
        if (!bytes || !WriteAll(merged.get(), *bytes)) {
            router.Notice("송신 Merge파일 생성오류![RW]");
            return outcome;
        }
    }
    // The close is checked so that a failed flush of the last bytes is reported.
    if (std::fclose(merged.release()) != 0) {
        router.Notice("송신 Merge파일 생성오류![RW]");
        return outcome;
    }
    // An empty send folder leaves an empty merged file behind, but the step still fails.
    if (outcome.sendFiles == 0) {
        NoSendFileNotice(context);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace keelbox::envelope
