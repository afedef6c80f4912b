// Header generation: every send file without a header gets one built from the "HEADERINFO"
// entry registered for its name.

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/preparation.h"
#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/file_io.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace keelbox::envelope {
namespace {

// File names are compared as the header-information window keeps them: 12 bytes.
std::string Padded12(std::string_view name) {
    // The file name and every registered name go through this same 12-byte CP949 field, so the two
    // sides are compared in one form rather than as their raw texts.
    return platform::text::TextFieldCp949(name, 12);
}

std::string Utf8Name(const std::filesystem::path& file) {
    std::u8string name = file.filename().u8string();
    return std::string(name.begin(), name.end());
}

const HeaderEntry* EntryFor(const std::vector<HeaderEntry>& entries,
                            const std::filesystem::path& file) {
    // The file's name is turned into CP949 first so that it meets the registered names in their
    // encoding; case is ignored and the first matching entry is used.
    const std::string name = Padded12(NameToCp949(file));
    for (const HeaderEntry& entry : entries)
        if (platform::text::EqualsNoCase(Padded12(entry.fileName), name)) return &entry;
    return nullptr;
}

// The start of a file: up to 10 bytes or its first line end.
std::optional<std::string> ReadStart(std::FILE* in) {
    std::string start;
    // Ten bytes is the length of both "<<NEHEAD>>" and "<<HEADER>>", so a file that starts with
    // either tag yields exactly that tag here.
    while (start.size() < 10) {
        int c = std::fgetc(in);
        if (c == EOF) break;
        if (c == '\n' || c == '\r') break;
        start.push_back(static_cast<char>(c));
    }
    // Only an empty file gives nothing; a file that opens with a line end gives an empty start and
    // is treated as having no header.
    if (start.empty() && std::feof(in)) return std::nullopt;
    return start;
}

// Writes the header and the whole file after it into the working file, then puts the working
// file in the send file's place.
bool AddHeader(PreparationContext& context, const std::filesystem::path& file,
               const std::string& header, File in) {
    MessageRouter& router = context.router;
    const std::filesystem::path work = file.parent_path() / std::string(kHeadWorkFile);
    File out = OpenFile(work, "wb");
    if (!out) {
        router.Notice("송신파일 헤더 생성용 임시파일 생성 오류![mk]");
        return false;
    }
    // ReadStart has moved the read position, so the copy starts again at byte 0, and the whole
    // file follows the header unchanged.
    bool copied =
        SeekTo(in.get(), 0) && WriteAll(out.get(), header) && CopyRest(in.get(), out.get());
    // The close result counts too, so a failed flush of buffered output is caught.
    copied = (std::fclose(out.release()) == 0) && copied;
    // The send file is closed before the working file is renamed over it.
    in.reset();
    // On any failure the working file is removed and the send file keeps its old content.
    if (!copied || !RenameReplacing(work, file)) {
        RemoveQuietly(work);
        router.Notice("송신 헤더파일 생성오류![RW]");
        return false;
    }
    return true;
}

bool GenerateOne(PreparationContext& context, const std::filesystem::path& file) {
    MessageRouter& router = context.router;
    const std::string name = Utf8Name(file);
    File in = OpenFile(file, "rb");
    if (!in) {
        router.Notice(Format("송신파일(%s)을 open할수 없습니다.[mk]", name.c_str()));
        return false;
    }
    std::optional<std::string> start = ReadStart(in.get());
    if (!start) {
        router.Notice(Format("송신파일(%s)을 읽을수 없습니다.[mk]", name.c_str()));
        return false;
    }
    if (platform::text::EqualsNoCase(*start, kOldHead) ||
        platform::text::EqualsNoCase(*start, kNeHead))
        return true;  // the file carries its header already
    const HeaderEntry* entry = EntryFor(context.headerInfo, file);
    // The body length written into the header is the file's size before the header is added.
    auto size = SizeOf(in.get());
    std::optional<std::string> header;
    if (entry && size)
        header = GeneratedHeader(entry->type != 0, *size, context.user.loginId, entry->docName,
                                 entry->receivers);
    // A missing entry, an unreadable size and a receivers text naming more than 999 receivers all
    // end in this same notice.
    if (!header) {
        router.Notice(
            Format("송신파일(%s)에 생성할 헤더정보가 등록되어있지 않습니다.[mk]", name.c_str()));
        return false;
    }
    return AddHeader(context, file, *header, std::move(in));
}

}  // namespace

void NoSendFileNotice(PreparationContext& context) {
    context.router.Notice(context.kind == OperationKind::SendAndReceive
                              ? "송신파일이 존재하지 않아 수신만 수행합니다.[mk]"
                              : "송신파일이 존재하지 않습니다.[mk]");
}

StepOutcome GenerateHeaders(PreparationContext& context) {
    StepOutcome outcome;
    // With no header information nothing is listed and sendFiles stays 0, so the driver adds no
    // status line of its own.
    if (context.headerInfo.empty()) {
        context.router.Notice("생성할 Header정보가 등록되지 않았습니다.[mk]");
        return outcome;
    }
    for (const std::filesystem::path& file : ListSendFiles(SendFolderOf(context.user))) {
        // The post-increment shows the status only once, at the first file, and it also counts a
        // file that fails.
        if (outcome.sendFiles++ == 0)
            context.router.Status("송신파일의 헤더정보를 생성하고 있습니다.");
        // The first failing file ends the run; files before it already carry their new headers.
        if (!GenerateOne(context, file)) return outcome;
    }
    if (outcome.sendFiles == 0) {
        NoSendFileNotice(context);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace keelbox::envelope
