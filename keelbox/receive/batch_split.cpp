#include "keelbox/receive/batch_split.h"

#include <array>
#include <system_error>

#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace keelbox {
namespace {

using platform::text::EqualsNoCase;

constexpr std::string_view kTag = "<<NEHEAD>>";
// A header names at most 999 receivers of 10 bytes after its fixed 51 bytes; the line is read
// whole, so a long receiver list never spills into the body.
constexpr std::size_t kMaxHeaderLine = 51 + 10 * 999 + 2;
constexpr std::size_t kAppendBlock = 8192;

// Service documents with a fixed file name; any other service document N becomes "N.UP".
struct ServiceName {
    std::string_view document;
    std::string_view file;
};
constexpr std::array<ServiceName, 7> kServiceNames{{{"INFOR", "notice.inf"},
                                                    {"UP001", "EDIUP.EXE"},
                                                    {"UP002", "EDIUP.BAT"},
                                                    {"UP003", "EDIUP.DAT"},
                                                    {"UP004", "EDIUP.DLL"},
                                                    {"UP005", "UPREG.DAT"},
                                                    {"UP999", "UPAUTO.BAT"}}};

std::string TrimRightBlanks(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ')
        --end;
    return std::string(text.substr(0, end));
}

std::string_view WithoutLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::optional<std::uint64_t> LengthAt(std::string_view line, std::size_t offset) {
    std::string_view field = platform::text::FieldAt(line, offset, 10);
    if (field.size() != 10) return std::nullopt;
    auto value = platform::text::NumberAt(field, 0, 10);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(*value);
}

std::string Utf8(std::string_view cp949) {
    return platform::text::FromCp949(cp949);
}

std::string PathText(const std::filesystem::path& path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path PathOfUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::optional<std::uint64_t> FileSize(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

bool CloseFile(File& file) {
    return std::fclose(file.release()) == 0;
}

// One run of the split over an open batch.
class Splitter {
public:
    Splitter(SplitContext& context, std::filesystem::path path, File batch, std::uint64_t batchSize)
        : c_(context), path_(std::move(path)), batch_(std::move(batch)), batchSize_(batchSize) {}

    int Run();

private:
    struct Target {
        std::filesystem::path path;  // where the body ends up (before any ".gz")
        bool ordinary = true;
        std::string fileName;  // ordinary documents: the file of the receive folder
    };

    std::optional<int> SplitOne(std::string_view line);
    std::optional<Target> ChooseTarget(const BatchHeader& header);
    std::optional<int> StoreBody(const BatchHeader& header, const Target& target);
    bool Unpack(const std::filesystem::path& packed, const std::filesystem::path& unpacked,
                std::uint64_t expected);
    int Finish();

    std::filesystem::path RecvDir() const { return PathFromCp949(c_.user.recvDir); }
    std::filesystem::path ResultDir() const { return PathFromCp949(c_.user.resultDir); }

    SplitContext& c_;
    std::filesystem::path path_;
    File batch_;
    std::uint64_t batchSize_;
    int count_ = 0;
};

int Splitter::Run() {
    for (;;) {
        std::optional<std::string> line = ReadLine(batch_.get(), kMaxHeaderLine);
        if (!line) return Finish();
        if (auto stop = SplitOne(*line)) return *stop;
    }
}

std::optional<int> Splitter::SplitOne(std::string_view line) {
    std::string_view tag = line.substr(0, kTag.size());
    bool whole = !line.empty() && line.back() == '\n';
    if (!EqualsNoCase(tag, kTag) || (!whole && line.size() >= kMaxHeaderLine)) {
        c_.router.Notice(Format("헤더정보오류[RP] [%s][%d]", Utf8(tag).c_str(), count_));
        return split_result::kFormatError;
    }
    ++count_;
    BatchHeader header = ParseBatchHeader(line);
    std::optional<std::uint64_t> length = header.LengthToCopy();
    std::optional<std::uint64_t> here = PositionOf(batch_.get());
    // A body must lie within what the batch still holds: nothing is copied past its end.
    if (!length || !here || *here > batchSize_ || *length > batchSize_ - *here ||
        (header.compressed && !header.plainLength)) {
        c_.router.Notice(
            Format("헤더정보 File size오류[RP] [%s][%d]", Utf8(header.sender).c_str(), count_));
        return split_result::kFormatError;
    }
    std::optional<Target> target = ChooseTarget(header);
    if (!target) return split_result::kFormatError;
    return StoreBody(header, *target);
}

std::optional<Splitter::Target> Splitter::ChooseTarget(const BatchHeader& header) {
    auto refuse = [&] {
        c_.router.Notice(
            Format("헤더정보오류[RP] [%s][%d]", Utf8(header.documentName).c_str(), count_));
        return std::nullopt;
    };
    if (!header.IsService()) {
        std::optional<std::string> name = DocumentFileName(header.documentName);
        if (!name) return refuse();
        return Target{FileInFolder(RecvDir(), std::string(kWorkingName)), true, *name};
    }
    std::optional<std::string> file = ServiceFileName(header.documentName);
    if (!file) return refuse();
    Target target{FileInFolder(ResultDir(), *file), false, {}};
    if (EqualsNoCase(header.documentName, kNoticeDocument)) {
        c_.flags.noticeReceived = true;
        c_.router.Status(Format("공지사항 수신: %s", PathText(target.path).c_str()));
    } else {
        c_.flags.upgradeReceived = true;
        if (EqualsNoCase(header.documentName, kRegistryUpdateDocument))
            c_.flags.registryUpdateReceived = true;
        c_.router.Status(Format("업수신: %s", PathText(target.path).c_str()));
    }
    return target;
}

std::optional<int> Splitter::StoreBody(const BatchHeader& header, const Target& target) {
    std::filesystem::path written = target.path;
    if (header.compressed) written += ".gz";
    File out = OpenFile(written, "wb");
    if (!out) {
        c_.router.Notice("수신문서를 처리를위한 임시파일을 open할 수 없습니다.[RP]");
        c_.flags.noticeReceived = false;
        c_.flags.upgradeReceived = false;
        return split_result::kFormatError;
    }
    if (!CopyBytes(batch_.get(), out.get(), *header.LengthToCopy())) {
        c_.router.Notice("수신파일 생성오류![RW]");
        return split_result::kNothingOrCopyFailed;
    }
    if (!CloseFile(out)) {
        // What could not be written out is not stored: the document counts as lost.
        c_.router.Notice("File close error 1 [RP]");
        return split_result::kNothingOrCopyFailed;
    }
    if (header.compressed && !Unpack(written, target.path, *header.plainLength)) {
        c_.router.Notice("수신문서를 압축 해제후 파일size가 틀립니다.[RP]");
        return split_result::kFormatError;
    }
    if (target.ordinary && !AppendDocument(c_, target.fileName))
        return split_result::kNothingOrCopyFailed;
    return std::nullopt;
}

// Decompresses beside itself; the unpacked file must have the length the header announced.
bool Splitter::Unpack(const std::filesystem::path& packed, const std::filesystem::path& unpacked,
                      std::uint64_t expected) {
    if (c_.unzip) {
        std::string name = platform::text::ToCp949(PathText(packed));
        (void)c_.unzip(0, -1, name.c_str());
    }
    RemoveQuietly(packed);
    std::optional<std::uint64_t> size = FileSize(unpacked);
    return size && *size == expected;
}

int Splitter::Finish() {
    bool closed = CloseFile(batch_);
    std::error_code ec;
    if (!closed || !std::filesystem::remove(path_, ec))
        c_.router.Notice("File delete Error( EDIBATCH )[RP]");
    return count_;
}

}  // namespace

bool BatchHeader::IsService() const {
    return EqualsNoCase(sender, kServiceSender);
}

BatchHeader ParseBatchHeader(std::string_view line) {
    line = WithoutLineEnd(line);
    BatchHeader header;
    std::string_view form = platform::text::FieldAt(line, 11, 1);
    header.compressed = EqualsNoCase(form, "C");
    header.plainLength = LengthAt(line, 12);
    header.packedLength = LengthAt(line, 22);
    header.sender = TrimRightBlanks(platform::text::FieldAt(line, 32, 10));
    header.documentName = TrimRightBlanks(platform::text::FieldAt(line, 42, 6));
    return header;
}

std::optional<std::string> DocumentFileName(std::string_view documentName) {
    if (!platform::fs::IsPlainFileName(documentName)) return std::nullopt;
    std::string utf8 = Utf8(documentName);
    // Bytes that are not clean CP949 would name a different file than the sender meant.
    if (platform::text::ToCp949(utf8) != documentName) return std::nullopt;
    if (!platform::fs::IsPlainFileName(utf8)) return std::nullopt;
    return utf8;
}

std::optional<std::string> ServiceFileName(std::string_view documentName) {
    for (const ServiceName& entry : kServiceNames)
        if (EqualsNoCase(documentName, entry.document)) return std::string(entry.file);
    std::optional<std::string> name = DocumentFileName(documentName);
    if (!name) return std::nullopt;
    return *name + ".UP";
}

std::filesystem::path FileInFolder(const std::filesystem::path& folder, const std::string& name) {
    if (auto found = platform::fs::FindFileNoCase(folder, name)) return *found;
    return folder / PathOfUtf8(name);
}

int SplitBatch(SplitContext& context) {
    std::filesystem::path recv = PathFromCp949(context.user.recvDir);
    std::optional<std::filesystem::path> path = platform::fs::FindFileNoCase(recv, kBatchName);
    std::optional<std::uint64_t> size = path ? FileSize(*path) : std::nullopt;
    if (!size || *size == 0) {
        context.router.Notice("수신파일(edibatch) Size가 0입니다.");
        return split_result::kNoBatch;
    }
    File batch = OpenFile(*path, "rb");
    if (!batch) {
        context.router.Notice("수신파일(edibatch)을 찾을수 없습니다.[RP]");
        return split_result::kNoBatch;
    }
    return Splitter(context, *path, std::move(batch), *size).Run();
}

bool AppendDocument(SplitContext& context, const std::string& fileName) {
    std::filesystem::path recv = PathFromCp949(context.user.recvDir);
    std::filesystem::path working = FileInFolder(recv, std::string(kWorkingName));
    File in = OpenFile(working, "rb");
    if (!in) {
        context.router.Notice("File open error [AppendProc]");
        return false;
    }
    std::filesystem::path target = FileInFolder(recv, fileName);
    File out;
    if (context.user.appendCheck) {
        std::error_code ec;
        // An existing document is only ever opened for update, never created over.
        out =
            std::filesystem::exists(target, ec) ? OpenFile(target, "r+b") : OpenFile(target, "w+b");
        if (out && std::fseek(out.get(), 0, SEEK_END) != 0) out.reset();
        if (!out) {
            context.router.Notice("File create error 1 [AppendProc]");
            return false;
        }
    } else {
        out = OpenFile(target, "wb");
        if (!out) {
            context.router.Notice("File create Error 2 [AppendProc]");
            return false;
        }
    }
    std::array<char, kAppendBlock> block;
    bool copied = true;
    for (;;) {
        std::size_t got = std::fread(block.data(), 1, block.size(), in.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, out.get()) != got) copied = false;
        if (!copied || got < block.size()) break;
    }
    if (std::ferror(in.get())) copied = false;
    if (!CloseFile(in)) context.router.Notice("File close error AppendProc 1 [AppendProc]");
    if (!CloseFile(out)) {
        context.router.Notice("File close error AppendProc 2 [AppendProc]");
        copied = false;
    } else if (!copied) {
        context.router.Notice("수신파일 생성오류![RW]");
    }
    if (!copied) return false;
    RemoveQuietly(working);
    return true;
}

}  // namespace keelbox
