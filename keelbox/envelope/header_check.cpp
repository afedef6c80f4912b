// Header check: every send file must start with an envelope header of this user whose body
// lengths walk exactly to the end of the file. Unknown lengths are filled in and older
// headers converted on the way.

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/envelope/preparation.h"
#include "keelbox/envelope/send_folder.h"
#include "keelbox/frame/file_io.h"
#include "platform/text/ascii.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace keelbox::envelope {
namespace {

enum class Verdict { Done, Stop };

// A fixed-width piece of a header line as text for a message.
std::string FieldText(std::string_view line, std::size_t offset, std::size_t width) {
    std::string field(platform::text::FieldAt(line, offset, width));
    field.resize(width, ' ');
    return platform::text::FromCp949(field);
}

class FileCheck {
public:
    FileCheck(PreparationContext& context, ErrorLog& errors, std::filesystem::path file)
        : context_(context),
          errors_(errors),
          file_(std::move(file)),
          work_(file_.parent_path() / std::string(kCheckWorkFile)),
          body_(file_.parent_path() / std::string(kBodyWorkFile)) {}

    Verdict Run();

private:
    Verdict Fault(const std::string& message) {
        in_.reset();  // the error log may move the file away
        errors_.Record(file_, message);
        return Verdict::Done;
    }
    Verdict Stop(std::string_view message) {
        context_.router.Notice(message);
        return Verdict::Stop;
    }
    Verdict CheckEnvelope(const std::string& line);
    Verdict FillInLength(const std::string& line, std::uint64_t size);
    Verdict WalkDocuments(std::uint64_t position, std::uint64_t size);
    Verdict ConvertOldHeaders(std::string header);
    std::optional<std::string> CopyOldBody(std::FILE* body, std::uint64_t* length);
    Verdict Replace(Verdict verdict);

    PreparationContext& context_;
    ErrorLog& errors_;
    std::filesystem::path file_;
    std::filesystem::path work_;
    std::filesystem::path body_;
    File in_;
};

Verdict FileCheck::Run() {
    in_ = OpenFile(file_, "rb");
    if (!in_) {
        std::u8string name = file_.filename().u8string();
        return Stop(Format("EDI 송신파일(%s)을 open 할 수 없습니다.[chk]",
                           std::string(name.begin(), name.end()).c_str()));
    }
    std::optional<std::string> line = ReadLine(in_.get(), kMaxHeaderLine);
    if (!line) return Fault("본문의 크기가 0 Bytes 입니다.(001)");
    if (IsEnvelopeHeader(*line)) return CheckEnvelope(*line);
    if (StartsWithNoCase(*line, kOldHead)) return ConvertOldHeaders(*line);
    return Fault("생성된 헤더가 틀립니다. (002)");
}

Verdict FileCheck::CheckEnvelope(const std::string& line) {
    if (!SenderMatches(line, kSenderOffset, context_.user.loginId))
        return Fault(
            Format("송신자ID (%s)가 틀립니다. [003]", FieldText(line, kSenderOffset, 10).c_str()));
    auto size = SizeOf(in_.get());
    if (!size) return Fault("파일의 크기가 틀립니다. (008)");
    if (LengthField(line) == kUnknownLength) {
        if (*size <= line.size()) return Fault("본문의 크기가 0 Bytes 입니다. (006)");
        return FillInLength(line, *size);
    }
    auto length = BodyLength(line);
    if (!length || *length > *size - line.size()) return Fault("파일의 크기가 틀립니다. (008)");
    return WalkDocuments(line.size() + *length, *size);
}

Verdict FileCheck::FillInLength(const std::string& line, std::uint64_t size) {
    File out = OpenFile(work_, "wb");
    if (!out) return Stop("송신파일의 헤더SIZE를 생성용 임시파일 open오류![chk]");
    bool copied = WriteAll(out.get(), HeaderWithLength(line, size - line.size())) &&
                  CopyRest(in_.get(), out.get());
    copied = (std::fclose(out.release()) == 0) && copied;
    if (!copied) {
        RemoveQuietly(work_);
        return Stop("송신 임시파일 생성오류![RW]");
    }
    return Replace(Verdict::Done);
}

Verdict FileCheck::WalkDocuments(std::uint64_t position, std::uint64_t size) {
    const std::string& loginId = context_.user.loginId;
    while (SeekTo(in_.get(), position)) {
        std::optional<std::string> line = ReadLine(in_.get(), kMaxHeaderLine);
        if (!line) break;
        if (!IsEnvelopeHeader(*line)) return Fault("파일의 크기가 틀립니다. (012)");
        if (!SenderMatches(*line, kSenderOffset, loginId))
            return Fault(Format("송신자ID(%s)가 틀립니다. (009)",
                                FieldText(*line, kSenderOffset, 10).c_str()));
        auto length = BodyLength(*line);
        if (length == 0u) {
            Fault("본문의 크기가 0 Bytes 입니다. (010)");
            return Fault("본문의 크기가 0 Bytes 입니다. (013)");
        }
        if (!length) return Fault("파일의 크기가 틀립니다. (011)");
        position += line->size();
        if (*length > size - position) return Fault("파일의 크기가 틀립니다. (008)");
        position += *length;
    }
    return Verdict::Done;
}

// Copies body lines up to the next older header line or the end of the file. Gives the next
// header line, if one follows.
std::optional<std::string> FileCheck::CopyOldBody(std::FILE* body, std::uint64_t* length) {
    std::FILE* in = in_.get();
    for (;;) {
        std::string start;
        int c = 0;
        while (start.size() < kOldHead.size() && (c = std::fgetc(in)) != EOF) {
            start.push_back(static_cast<char>(c));
            if (c == '\n') break;
        }
        if (start.empty()) return std::nullopt;
        if (platform::text::EqualsNoCase(start, kOldHead))
            return start + ReadLine(in, kMaxHeaderLine - start.size()).value_or("");
        std::fwrite(start.data(), 1, start.size(), body);
        *length += start.size();
        if (start.back() == '\n') continue;
        while ((c = std::fgetc(in)) != EOF) {
            std::fputc(c, body);
            ++*length;
            if (c == '\n') break;
        }
        if (c == EOF) return std::nullopt;
    }
}

Verdict FileCheck::ConvertOldHeaders(std::string header) {
    File out = OpenFile(work_, "wb");
    if (!out) return Stop("송신파일의 구헤더 변경용 임시파일 open오류![chk]");
    auto giveUp = [&](Verdict verdict) {
        out.reset();
        RemoveQuietly(work_);
        RemoveQuietly(body_);
        return verdict;
    };
    for (std::optional<std::string> line = std::move(header); line;) {
        if (!SenderMatches(*line, 10, context_.user.loginId))
            return giveUp(
                Fault(Format("송신자ID(%s)가 틀립니다. (014)", FieldText(*line, 10, 7).c_str())));
        std::optional<OldHeader> old = ParseOldHeader(*line);
        if (!old)
            return giveUp(
                Fault(Format("수신자 갯수(%d)가 틀립니다.(014)", OldReceiverCount(*line))));
        File body = OpenFile(body_, "wb");
        if (!body) return giveUp(Stop("송신파일의 구헤더 변경용 Body임시파일 open오류![chk]"));
        std::uint64_t length = 0;
        line = CopyOldBody(body.get(), &length);
        bool written = std::ferror(body.get()) == 0;
        written = (std::fclose(body.release()) == 0) && written;
        if (!written) return giveUp(Stop("송신파일 헤더변경 오류![RW]"));
        if (length == 0) return giveUp(Fault("본문의 크기가 0 Bytes 입니다. (016)"));
        if (!WriteAll(out.get(), ConvertedHeader(*old, length)))
            return giveUp(Stop("송신파일 헤더변경 오류![RW]"));
        File reread = OpenFile(body_, "rb");
        if (!reread) return giveUp(Stop("송신파일의 구헤더 변경용 Body임시파일 open오류chk]"));
        if (!CopyRest(reread.get(), out.get())) return giveUp(Stop("송신파일 헤더변경 오류![RW]"));
    }
    RemoveQuietly(body_);
    if (std::fclose(out.release()) != 0) {
        RemoveQuietly(work_);
        return Stop("송신파일 헤더변경 오류![RW]");
    }
    return Replace(Verdict::Done);
}

// Puts the finished working file in the send file's place.
Verdict FileCheck::Replace(Verdict verdict) {
    in_.reset();
    if (!RenameReplacing(work_, file_)) {
        RemoveQuietly(work_);
        return Stop("송신 임시파일 생성오류![RW]");
    }
    return verdict;
}

}  // namespace

StepOutcome CheckHeaders(PreparationContext& context, ErrorLog& errors) {
    StepOutcome outcome;
    for (const std::filesystem::path& file : ListSendFiles(SendFolderOf(context.user))) {
        if (outcome.sendFiles++ == 0)
            context.router.Status("송신파일의 헤더정보를 검사하고 있습니다.");
        if (FileCheck(context, errors, file).Run() == Verdict::Stop) return outcome;
    }
    if (outcome.sendFiles == 0) {
        NoSendFileNotice(context);
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace keelbox::envelope
