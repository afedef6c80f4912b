// Compression: each document of the merged send file is compressed on its own through the
// compression component and written back behind a header of form "C".

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/preparation.h"
#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/file_io.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace keelbox::envelope {
namespace {

class Compressor {
public:
    explicit Compressor(PreparationContext& context)
        : context_(context), folder_(OutFolderFor(context.user.sendDir)) {}

    bool Run();

private:
    bool Fail(std::string_view message) {
        context_.router.Notice(message);
        tar_.reset();
        RemoveQuietly(Path(kCompressedWorkFile));
        return false;
    }
    std::filesystem::path Path(std::string_view name) const { return folder_ / std::string(name); }
    bool CompressDocument(const std::string& header);
    bool AppendZipped(const std::string& header);

    PreparationContext& context_;
    std::filesystem::path folder_;
    File merged_;
    File tar_;
};

bool Compressor::Run() {
    merged_ = OpenFile(Path(kMergedFile), "rb");
    if (!merged_) return Fail("압축할 송신문서를 open할 수 없습니다.[cp]");
    tar_ = OpenFile(Path(kCompressedWorkFile), "wb");
    if (!tar_) return Fail("송신문서를 압축을위한 임시파일을 open할 수 없습니다.[cp]");
    context_.router.Status("송신파일을 압축중입니다.");
    while (std::optional<std::string> header = ReadLine(merged_.get(), kMaxHeaderLine))
        if (!CompressDocument(*header)) return false;
    merged_.reset();
    if (std::fclose(tar_.release()) != 0) return Fail("송신 압축파일 생성오류![RW]");
    if (!RenameReplacing(Path(kCompressedWorkFile), Path(kMergedFile)))
        return Fail("송신 압축파일 생성오류![RW]");
    return true;
}

bool Compressor::CompressDocument(const std::string& header) {
    std::optional<std::uint64_t> length = BodyLength(header);
    if (!StartsWithNoCase(header, kNeHead) || !length)
        return Fail(Format("송신문서의 File Size(%ld)가 틀려 압축하는데 오류가 발생하였습니다.[cp]",
                           LengthForMessage(header)));
    {
        File body = OpenFile(Path(kDocumentWorkFile), "wb");
        if (!body) return Fail("송신문서를 압축하기위한 BODY용 임시파일을 open할수 없습니다.[cp]");
        bool copied = CopyBytes(merged_.get(), body.get(), *length);
        copied = (std::fclose(body.release()) == 0) && copied;
        if (!copied) return Fail("송신 압축파일 생성오류![RW]");
    }
    // A compressed file left by an earlier run must not pass for this document's.
    if (auto stale = platform::fs::FindFileNoCase(folder_, kDocumentZipFile)) RemoveQuietly(*stale);
    std::u8string path = Path(kDocumentWorkFile).u8string();
    std::string name = platform::text::ToCp949(std::string(path.begin(), path.end()));
    if (context_.zip == nullptr || context_.zip(0, 1, name.c_str()) == -1)
        return Fail("송신문서를 압축할수 없습니다.(ZipUnzip error)[cp]");
    return AppendZipped(header);
}

bool Compressor::AppendZipped(const std::string& header) {
    std::optional<std::filesystem::path> zipped =
        platform::fs::FindFileNoCase(folder_, kDocumentZipFile);
    File in = zipped ? OpenFile(*zipped, "rb") : nullptr;
    std::optional<std::uint64_t> size = in ? SizeOf(in.get()) : std::nullopt;
    if (!zipped || (in && size.value_or(0) == 0))
        return Fail("압축된 임시 송신문서(SEND.TMZ)가 size가 0입니다.[cp]");
    if (!in || !size) return Fail("압축된 임시 송신문서(SEND.TMZ)를 open 할 수 없습니다.[cp]");
    if (!WriteAll(tar_.get(), CompressedHeader(header, *size)) ||
        !CopyBytes(in.get(), tar_.get(), *size))
        return Fail("송신 압축파일 생성오류![RW]");
    in.reset();
    RemoveQuietly(*zipped);
    return true;
}

}  // namespace

StepOutcome CompressSendFile(PreparationContext& context) {
    StepOutcome outcome;
    outcome.ok = Compressor(context).Run();
    return outcome;
}

}  // namespace keelbox::envelope
