// The header check over the bytes of one send file: the envelope headers are walked by their
// body lengths, an unknown length is filled in and older headers are converted.

#include "keelbox/envelope/send_file_check.h"

#include "keelbox/envelope/envelope_header.h"
#include "keelbox/frame/file_io.h"
#include "keelbox/frame/message_router.h"
#include "platform/text/cp949.h"
#include "platform/text/fixed_width.h"

namespace keelbox::envelope {
namespace {

using Change = SendFileVerdict::Change;

// A fixed-width piece of a header line as text for a message.
std::string FieldText(std::string_view line, std::size_t offset, std::size_t width) {
    std::string field(platform::text::FieldAt(line, offset, width));
    field.resize(width, ' ');
    return platform::text::FromCp949(field);
}

std::string_view HeaderLineAt(std::string_view bytes, std::size_t offset) {
    return LineAt(bytes, offset, kMaxHeaderLine);
}

SendFileVerdict Fault(std::string message) {
    SendFileVerdict verdict;
    verdict.faults.push_back(std::move(message));
    return verdict;
}

SendFileVerdict Changed(Change change, std::string content) {
    SendFileVerdict verdict;
    verdict.change = change;
    verdict.content = std::move(content);
    return verdict;
}

// The documents after the first: each header must be of this user and its body must end
// within the file; the walk ends exactly at the end of the file.
SendFileVerdict WalkDocuments(std::string_view bytes, std::uint64_t position,
                              std::string_view loginId) {
    const std::uint64_t size = bytes.size();
    while (position < size) {
        std::string_view line = HeaderLineAt(bytes, static_cast<std::size_t>(position));
        if (!IsEnvelopeHeader(line)) return Fault("파일의 크기가 틀립니다. (012)");
        if (!SenderMatches(line, kSenderOffset, loginId))
            return Fault(Format("송신자ID(%s)가 틀립니다. (009)",
                                FieldText(line, kSenderOffset, 10).c_str()));
        auto length = BodyLength(line);
        if (length == 0u) {
            SendFileVerdict verdict = Fault("본문의 크기가 0 Bytes 입니다. (010)");
            verdict.faults.emplace_back("본문의 크기가 0 Bytes 입니다. (013)");
            return verdict;
        }
        if (!length) return Fault("파일의 크기가 틀립니다. (011)");
        position += line.size();
        if (*length > size - position) return Fault("파일의 크기가 틀립니다. (008)");
        position += *length;
    }
    return {};
}

SendFileVerdict CheckEnvelope(std::string_view bytes, std::string_view line,
                              std::string_view loginId) {
    if (!SenderMatches(line, kSenderOffset, loginId))
        return Fault(
            Format("송신자ID (%s)가 틀립니다. [003]", FieldText(line, kSenderOffset, 10).c_str()));
    const std::uint64_t size = bytes.size();
    if (LengthField(line) == kUnknownLength) {
        if (size <= line.size()) return Fault("본문의 크기가 0 Bytes 입니다. (006)");
        std::string content = HeaderWithLength(line, size - line.size());
        content += bytes.substr(line.size());
        return Changed(Change::LengthSet, std::move(content));
    }
    auto length = BodyLength(line);
    if (!length || *length > size - line.size()) return Fault("파일의 크기가 틀립니다. (008)");
    return WalkDocuments(bytes, line.size() + *length, loginId);
}

// The end of an older document's body: the start of the next older header line, or the end
// of the file. Body lines are taken whole, however long.
std::size_t OldBodyEnd(std::string_view bytes, std::size_t position) {
    while (position < bytes.size()) {
        std::string_view line = LineAt(bytes, position, bytes.size());
        if (StartsWithNoCase(line, kOldHead)) break;
        position += line.size();
    }
    return position;
}

SendFileVerdict ConvertOldHeaders(std::string_view bytes, std::string_view loginId) {
    std::string content;
    std::size_t position = 0;
    while (position < bytes.size()) {
        std::string_view line = HeaderLineAt(bytes, position);
        if (!SenderMatches(line, 10, loginId))
            return Fault(Format("송신자ID(%s)가 틀립니다. (014)", FieldText(line, 10, 7).c_str()));
        std::optional<OldHeader> old = ParseOldHeader(line);
        if (!old) return Fault(Format("수신자 갯수(%d)가 틀립니다.(014)", OldReceiverCount(line)));
        const std::size_t body = position + line.size();
        position = OldBodyEnd(bytes, body);
        if (position == body) return Fault("본문의 크기가 0 Bytes 입니다. (016)");
        content += ConvertedHeader(*old, position - body);
        content += bytes.substr(body, position - body);
    }
    return Changed(Change::Converted, std::move(content));
}

}  // namespace

SendFileVerdict CheckSendFile(std::string_view bytes, std::string_view loginId) {
    std::string_view line = HeaderLineAt(bytes, 0);
    if (line.empty()) return Fault("본문의 크기가 0 Bytes 입니다.(001)");
    if (IsEnvelopeHeader(line)) return CheckEnvelope(bytes, line, loginId);
    if (StartsWithNoCase(line, kOldHead)) return ConvertOldHeaders(bytes, loginId);
    return Fault("생성된 헤더가 틀립니다. (002)");
}

}  // namespace keelbox::envelope
