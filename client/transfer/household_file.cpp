/*
 * Reads and checks household files for the import, in CP949 as fixed-length records or as lines.
 * InspectHouseholdSample judges a sample from the file's start and refuses an empty, Unicode or
 * binary file as a whole, and FileVerdictMessage words the refusal. HouseholdRecordReader then
 * cuts the device's bytes into records through a growing buffer that Fill compacts and tops up one
 * chunk at a time. IsCp949Record and IsBlankRecord judge each record on its own, and
 * ReadFilePreview reads the first few records with the same reader to show them.
 */
#include "client/transfer/household_file.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "platform/text/cp949.h"

namespace wardbank {

namespace {

// Fill reads this many bytes from the device at a time.
constexpr int kChunkBytes = 1 << 16;
constexpr int kPreviewRecords = 5;
constexpr int kPreviewWidth = 80;

// One byte in this many being a control byte makes a file binary.
constexpr qsizetype kBinaryShare = 32;

// Bytes no text line holds: controls other than tab, line and page breaks and the old end of
// file mark.
bool IsControlByte(unsigned char b) {
    // 0x1A is not counted, so a file ending in that mark is not held against.
    return b < 0x20 && b != '\t' && b != '\r' && b != '\n' && b != '\f' && b != 0x1A;
}

// A CP949 record accepts only a byte in these ranges after a lead byte.
bool IsTrailByte(unsigned char b) {
    return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
}

// Valid UTF-8 that uses at least one sequence of several bytes. A sequence cut by the end of
// the sample counts as valid when the sample is not the whole file.
bool LooksLikeUtf8(const QByteArray& bytes, bool wholeFile) {
    // Turns true only after one complete sequence of several bytes, so a plain ASCII sample is
    // never taken as UTF-8.
    bool multibyte = false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        if (b >= 0xC2 && b <= 0xDF)
            more = 1;
        else if (b >= 0xE0 && b <= 0xEF)
            more = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            more = 3;
        else
            return false;
        // The sequence needs bytes i..i+more. When they run past the sample, only a partial sample
        // that has already shown a whole sequence counts as UTF-8; a sample that begins with a cut
        // lead byte does not.
        if (i + more >= n) return !wholeFile && multibyte;
        for (int k = 1; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        multibyte = true;
        i += more + 1;
    }
    return multibyte;
}

}  // namespace

TFileVerdict InspectHouseholdSample(const QByteArray& sample, int recordLength, bool wholeFile) {
    // Checked in this order: empty, a byte order mark, binary, UTF-8, and only then Text.
    if (sample.isEmpty()) return TFileVerdict::Empty;
    if (sample.startsWith("\xFF\xFE") || sample.startsWith("\xFE\xFF") ||
        sample.startsWith("\xEF\xBB\xBF"))
        return TFileVerdict::Unicode;
    // A stray control byte makes its record wrong, not the file: that record is rejected on
    // its own. Only a file full of them (a program, a picture, a spreadsheet) is no text.
    qsizetype control = 0;
    for (const char c : sample) {
        const auto b = static_cast<unsigned char>(c);
        if (!IsControlByte(b)) continue;
        // Zeros in a line file count as control bytes; in a fixed-length file they are skipped.
        if (b == 0 && recordLength > 0) continue;  // fixed-length fields padded with zeros
        ++control;
    }
    // For example, a 65536-byte sample with 2048 counted bytes gives 2048 * 32 = 65536, which is
    // Binary; with 2047 it goes on to the UTF-8 test.
    if (control > 0 && control * kBinaryShare >= sample.size()) return TFileVerdict::Binary;
    if (LooksLikeUtf8(sample, wholeFile)) return TFileVerdict::Unicode;
    return TFileVerdict::Text;
}

QString FileVerdictMessage(TFileVerdict verdict, const QString& path) {
    switch (verdict) {
        case TFileVerdict::Text:
            // Text has no message: the empty string means the file may be converted.
            return {};
        case TFileVerdict::Empty:
            return QStringLiteral("화일에 변환할 자료가 없습니다.\r\r%1").arg(path);
        case TFileVerdict::Unicode:
            return QStringLiteral(
                       "화일의 문자 코드가 CP949(한글 완성형)가 아닙니다.\r\rCP949 "
                       "텍스트 화일로 저장한 후 다시 변환하십시오.\r\r%1")
                .arg(path);
        case TFileVerdict::Binary:
            return QStringLiteral("텍스트 화일이 아니므로 변환할 수 없습니다.\r\r%1").arg(path);
    }
    return {};
}

QString FileCannotOpenMessage(const QString& path) {
    return QStringLiteral("화일을 열 수 없습니다.\r\r%1").arg(path);
}

QString FileReadFailedMessage(const QString& path) {
    return QStringLiteral(
               "화일을 읽는 중 오류가 발생하여 자료 변환을 취소했습니다. 변환된 "
               "자료는 저장되지 않았습니다.\r\r%1")
        .arg(path);
}

bool IsCp949Record(const QByteArray& record) {
    const auto* p = reinterpret_cast<const unsigned char*>(record.constData());
    const qsizetype n = record.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (IsControlByte(b)) return false;
        if (b < 0x80) continue;
        // These two can never lead a two-byte character; any other high byte must be followed by
        // an accepted trail byte.
        if (b == 0x80 || b == 0xFF) return false;
        // A lead byte as the last byte passes, because fixed-length fields may split a character.
        if (i + 1 == n) return true;  // a character cut at the record's end
        if (!IsTrailByte(p[i + 1])) return false;
        ++i;
    }
    return true;
}

QString NotTextRecordMessage() {
    return QStringLiteral("문자 코드 오류");
}

bool IsBlankRecord(const QByteArray& record) {
    // A byte up to 0x20 counts as blank, so an empty record is blank too.
    for (const char c : record)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

// A length below 1 becomes 0, which Next takes as line mode.
HouseholdRecordReader::HouseholdRecordReader(QIODevice& device, int recordLength)
    : device_(device), length_(recordLength < 1 ? 0 : recordLength) {}

bool HouseholdRecordReader::Fill() {
    if (eof_ || failed_) return false;
    // Drops the bytes already handed out before appending, so the buffer holds only unread bytes
    // plus one chunk.
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const qsizetype old = buffer_.size();
    buffer_.resize(old + kChunkBytes);
    const qint64 got = device_.read(buffer_.data() + old, kChunkBytes);
    if (got < 0) {
        failed_ = true;
        // On a failed read the buffer keeps only what it held before; after that Next returns
        // false for good and Failed() tells why.
        buffer_.resize(old);
        return false;
    }
    buffer_.resize(old + got);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

bool HouseholdRecordReader::Next(QByteArray& record) {
    record.clear();
    if (failed_) return false;
    // Only records actually returned are counted, so Count() is the number of the last record
    // handed out.
    const bool got = length_ == 0 ? NextLine(record) : NextFixed(record);
    if (got) ++count_;
    return got;
}

bool HouseholdRecordReader::NextLine(QByteArray& record) {
    bool any = false;
    for (;;) {
        // At the end, a last line without a line break still counts; an empty tail after a final
        // break gives nothing. A read failure drops the partial line.
        if (pos_ >= buffer_.size() && !Fill()) return any && !failed_;
        // A CR ended the previous line in an earlier call or chunk, so an LF that now follows it
        // is consumed rather than read as an empty line.
        if (skip_lf_) {
            skip_lf_ = false;
            if (buffer_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* begin = buffer_.constData() + pos_;
        const qsizetype left = buffer_.size() - pos_;
        const char* lf = static_cast<const char*>(std::memchr(begin, '\n', std::size_t(left)));
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', std::size_t(left)));
        // Whichever of LF and CR comes first ends the line, so LF, CR LF and a lone CR all work.
        const char* end = lf && cr ? std::min(lf, cr) : (lf ? lf : cr);
        const qsizetype take = end ? end - begin : left;
        any = true;
        const qsizetype room = kLineRecordLimit - record.size();
        // Bytes past the limit are still consumed (pos_ moves by take) but not kept, so a long
        // line never runs into the next record.
        if (room > 0) record.append(begin, std::min(take, room));
        pos_ += take;
        if (end) {
            ++pos_;
            skip_lf_ = *end == '\r';
            return true;
        }
    }
}

bool HouseholdRecordReader::NextFixed(QByteArray& record) {
    qint64 read = 0;
    while (read < length_) {
        if (pos_ >= buffer_.size() && !Fill()) {
            // The end of the file: what was read is the short last record.
            if (read == 0 || failed_) return false;
            break;
        }
        const qsizetype left = buffer_.size() - pos_;
        const qsizetype take = qsizetype(std::min<qint64>(left, length_ - read));
        const qsizetype room = kFixedRecordKept - record.size();
        // Bytes past kFixedRecordKept are consumed to stay aligned with the next record but are
        // not kept.
        if (room > 0) record.append(buffer_.constData() + pos_, std::min(take, room));
        pos_ += take;
        read += take;
    }
    record.replace('\0', ' ');
    return true;
}

QString TFilePreview::Text() const {
    return lines.isEmpty() ? QString() : lines.join(u'\n');
}

TFilePreview ReadFilePreview(QIODevice& device, int recordLength) {
    TFilePreview preview;
    HouseholdRecordReader reader(device, recordLength);
    QByteArray record;
    // A fixed-length record shorter than its length is incomplete; the preview stops there.
    const qsizetype complete = std::min(recordLength, kFixedRecordKept);
    while (preview.records.size() < kPreviewRecords && reader.Next(record)) {
        if (recordLength > 0 && record.size() < complete) break;
        preview.records << record;
        QByteArray shown = record.left(kPreviewWidth);
        shown.replace('\0', ' ');
        QString line = QString::fromStdString(platform::text::FromCp949(shown.toStdString()));
        // Line breaks inside a fixed-length record would break the preview's lines.
        for (QChar& c : line)
            if (c.unicode() < 0x20) c = u' ';
        const int width = int(platform::text::ByteWidth(line.toStdString()));
        // Padding uses the width ByteWidth measures, not the count of characters, so the lines
        // align.
        if (width < kPreviewWidth) line += QString(kPreviewWidth - width, u' ');
        preview.lines << line;
    }
    return preview;
}

TFilePreview ReadFilePreview(const QString& path, int recordLength) {
    QFile file(path);
    // A missing path, a directory or a file that cannot be opened gives an empty preview, with no
    // message.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    return ReadFilePreview(file, recordLength);
}

}  // namespace wardbank
