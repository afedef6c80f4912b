/*
 * Turns batch detail rows into the bytes of a fixed-width text file and writes that file. A table
 * of columns pairs each caption and byte width with a function that takes the text out of a row.
 * LineWriter walks that table once for the header and once for each row, converting each text to
 * CP949 through a cache and then padding or cutting it to its width. TallyFileBytes returns the
 * bytes, while WriteTallyFile builds the same bytes under a wait window and saves them in one
 * step.
 */
#include "client/reports/tally_export.h"

#include <QSaveFile>
#include <QStringList>
#include <string>
#include <unordered_map>

#include "client/main/message_service.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

struct Column {
    const char* caption;
    int width;
    QString (*value)(const TReportRow&);
    bool right = false;
};

// The order here is the order of the file's columns; only the amount is right-aligned, and the
// header is always left-aligned. The widths add up to 259 bytes; with the 17 separators and CR LF
// a line comes to 278 bytes.
const Column kColumns[] = {
    {"동", 10, [](const TReportRow& r) { return r.Dong; }},
    {"호", 10, [](const TReportRow& r) { return r.Ho; }},
    {"입주자명", 20, [](const TReportRow& r) { return r.Bigo; }},
    {"예금주명", 20, [](const TReportRow& r) { return r.Kita; }},
    {"은행코드", 8, [](const TReportRow& r) { return r.BankCode; }},
    {"은행명", 20, [](const TReportRow& r) { return r.BankName; }},
    {"계좌번호", 18, [](const TReportRow& r) { return r.MBankNo; }},
    {"이체일자", 10, [](const TReportRow& r) { return r.IcheDate; }},
    {"이체금액", 13, [](const TReportRow& r) { return QString::number(r.IcheMoney); }, true},
    {"이체여부", 8, [](const TReportRow& r) { return r.IcheYebu; }},
    {"이체여부", 20, [](const TReportRow& r) { return r.YebuName; }},
    {"처리결과", 8, [](const TReportRow& r) { return r.ResultID; }},
    {"처리결과", 20, [](const TReportRow& r) { return r.ResultName; }},
    {"납부자번호", 24, [](const TReportRow& r) { return r.NapbuNo; }},
    {"수신일자", 10, [](const TReportRow& r) { return r.Rdate; }},
    {"송신일자", 10, [](const TReportRow& r) { return r.Sdate; }},
    {"송신시각", 10, [](const TReportRow& r) { return r.Stime; }},
    {"상태", 20, [](const TReportRow& r) { return r.Stat; }},
};

// Builds the lines in CP949 bytes. Widths count bytes, and a cut never splits a two-byte
// character (its place is filled with a blank instead), as the whole-character rule of the
// client's other fixed-width texts. Names repeat from row to row: each is converted once.
class LineWriter {
public:
    QByteArray Header() {
        std::string line;
        for (const Column& c : kColumns)
            Cell(line, QString::fromUtf8(c.caption).remove(u' '), c.width, true);
        return Finish(line);
    }
    QByteArray Row(const TReportRow& row) {
        std::string line;
        for (const Column& c : kColumns)
            Cell(line, c.value(row), c.width, !c.right);
        return Finish(line);
    }

private:
    const std::string& Bytes(const QString& text) {
        auto it = converted_.find(text);
        if (it != converted_.end()) return it->second;
        std::string bytes;
        bool ascii = true;
        for (QChar ch : text)
            ascii = ascii && ch.unicode() < 0x80;
        bytes = ascii ? text.toStdString() : platform::text::ToCp949(text.toStdString());
        // A node of an unordered_map stays where it is when others are inserted, so the returned
        // reference lasts as long as the writer.
        return converted_.emplace(text, std::move(bytes)).first->second;
    }
    void Cell(std::string& line, const QString& text, int width, bool left) {
        if (!line.empty()) line += ';';
        const std::string& bytes = Bytes(text);
        std::size_t taken = 0;
        while (taken < bytes.size()) {
            // A byte from 0x81 up opens a two-byte character. For width 9 and a six-character
            // Korean name of 12 bytes, the loop stops at 8 bytes because the fifth character would
            // end at 10, and the ninth byte becomes a blank.
            const std::size_t step = (static_cast<unsigned char>(bytes[taken]) >= 0x81) ? 2 : 1;
            if (taken + step > std::size_t(width) || taken + step > bytes.size()) break;
            taken += step;
        }
        // taken never exceeds width, so the fill length is never negative.
        const std::string fill(std::size_t(width) - taken, ' ');
        if (!left) line += fill;
        line.append(bytes, 0, taken);
        if (left) line += fill;
    }
    static QByteArray Finish(std::string& line) {
        line += "\r\n";
        return QByteArray(line.data(), qsizetype(line.size()));
    }

    std::unordered_map<QString, std::string> converted_;
};

}  // namespace

QByteArray TallyFileBytes(const std::vector<TReportRow>& rows) {
    LineWriter writer;
    QByteArray bytes = writer.Header();
    for (const TReportRow& r : rows)
        bytes += writer.Row(r);
    return bytes;
}

bool WriteTallyFile(const QString& path, const std::vector<TReportRow>& rows,
                    MessageService& messages) {
    messages.ShowWaitProgress(QStringLiteral("파일에 저장중..."), 0, int(rows.size()), true);
    LineWriter writer;
    QByteArray bytes = writer.Header();
    // Each line is 278 bytes, rounded up here to 280, for the header and every row, so the appends
    // need not reallocate.
    bytes.reserve(qsizetype(rows.size() + 1) * 280);
    for (const TReportRow& r : rows) {
        bytes += writer.Row(r);
        messages.StepWaitProgress();
    }
    // Written whole and put in place at the end: a failure leaves no half file.
    QSaveFile file(path);
    const bool ok =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    messages.CloseWaitMessage();
    return ok;
}

}  // namespace wardbank
