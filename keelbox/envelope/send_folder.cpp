/*
 * Finds where the preparation works: the OUT folder is derived from the text of the send folder
 * setting, and the send files are the folder's regular files apart from the three working files,
 * whose names are compared with case ignored.
 */
#include "keelbox/envelope/send_folder.h"

#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

namespace keelbox::envelope {

std::filesystem::path OutFolderFor(std::string_view sendDir) {
    std::string text(sendDir);
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    std::size_t last = text.find_last_of("/\\");
    // For "a/send/" the end separator goes, the last separator is at 1 and the result is "a/OUT";
    // "/send" has it at 0 and gives "/send/OUT".
    std::filesystem::path base = (last == std::string::npos || last == 0)
                                     ? PathFromCp949(text)
                                     : PathFromCp949(text.substr(0, last));
    return base / std::string(kOutFolder);
}

std::vector<std::filesystem::path> ListSendFiles(const std::filesystem::path& sendDir) {
    std::vector<std::filesystem::path> files;
    for (const std::string& name : platform::fs::ListRegularFiles(sendDir)) {
        bool working = false;
        for (std::string_view work : {kHeadWorkFile, kCheckWorkFile, kBodyWorkFile})
            working = working || platform::text::EqualsNoCase(name, work);
        if (!working) files.push_back(sendDir / name);
    }
    return files;
}

}  // namespace keelbox::envelope
