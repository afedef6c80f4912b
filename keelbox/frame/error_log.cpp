/*
 * Logs faults of send files to the result folder's error log and, when enabled, moves each faulty
 * file into the send folder's error folder. Record counts the fault and notes the file's name, so
 * only a file's first fault moves it. It then writes the line and moves the file. The run's first
 * line truncates the log, and later lines append.
 */
#include "keelbox/frame/error_log.h"

#include <system_error>

#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox {

std::filesystem::path ErrorLog::FileIn(const std::filesystem::path& resultDir) {
    if (auto existing = platform::fs::FindFileNoCase(resultDir, kFileName)) return *existing;
    return resultDir / std::string(kFileName);
}

void ErrorLog::Record(const std::filesystem::path& file, std::string_view message) {
    ++faults_;
    // The set holds bare file names, so same-named files from different folders count once.
    const bool firstOfFile = faultyFiles_.insert(file.filename().string()).second;
    if (!WriteLine(file, message)) return;
    // A file with two faults has already gone to the ERROR folder with the first.
    if (errorCheck_ && firstOfFile) MoveToErrorFolder(file);
}

bool ErrorLog::WriteLine(const std::filesystem::path& file, std::string_view message) {
    const std::filesystem::path path = FileIn(resultDir_);
    // "wb" on the first write empties a log left by an earlier run. After one success, every write
    // appends.
    File log = OpenFile(path, created_ ? "ab" : "wb");
    if (!log) {
        router_.Notice(created_ ? kCannotOpen : kCannotCreate);
        return false;
    }
    created_ = true;
    // " %-1.12s => %s\n": the name cut to its first 12 bytes.
    std::string name = NameToCp949(file).substr(0, 12);
    std::string line = " " + (name.empty() ? std::string(" ") : name) + " => " +
                       platform::text::ToCp949(message) + "\n";
    return WriteAll(log.get(), line);
}

void ErrorLog::MoveToErrorFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = sendDir_ / std::string(kFolderName);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec) &&
        !std::filesystem::create_directory(folder, ec)) {
        router_.Notice(kCannotMakeFolder);
        return;
    }
    File in = OpenFile(file, "rb");
    File out = in ? OpenFile(folder / file.filename(), "wb") : nullptr;
    if (!in || !out) {
        router_.Notice(kCannotMove);
        return;
    }
    bool copied = CopyRest(in.get(), out.get());
    // The result of fclose is checked too, since bytes still buffered are written out only on
    // close.
    copied = (std::fclose(out.release()) == 0) && copied;
    // The source is closed before it is removed.
    in.reset();
    if (!copied) {
        // The send file stays where it was: a half copy must not replace it.
        router_.Notice(kMoveFailed);
        return;
    }
    RemoveQuietly(file);
}

}  // namespace keelbox
