/*
 * Turns the result list that the library leaves in the result folder into records and display
 * texts. ReadResultLines splits the file into lines, and ParseResultLine cuts each line's CP949
 * bytes into fields through Positions, Field and NumberOrZero. The grid and detail helpers derive
 * texts from a record, looking institutions up in a TInstitutionLookup read from UserCode.
 * TSendResultInquiry ties these together: Load rereads both the lookup and the file into its
 * record list, and CountText and Detail answer for a selected row of that list.
 */
#include "client/edi/send_result/send_result.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>
#include <limits>

#include "client/data/data_module.h"
#include "client/data/store_engine.h"
#include "client/log/text.h"
#include "client/main/message_service.h"
#include "platform/fs/fs.h"
#include "platform/text/cp949.h"

namespace wardbank {
namespace {

// The bytes of positions [first, last] (counted from 1) that the line holds; last 0 means to
// the end of the line.
std::string_view Positions(std::string_view line, std::size_t first, std::size_t last) {
    // A line shorter than first gives an empty view. A line that ends inside the range gives what
    // it has, so a 65-byte line yields the six bytes 60 to 65 for (60, 71). For (4, 11) the count
    // is 8 and the view starts at index 3.
    if (line.size() < first) return {};
    std::size_t count = last ? last - first + 1 : std::string_view::npos;
    return line.substr(first - 1, count);
}

// A field's text without the blanks and control characters around it. Decoded first, so that
// a byte left over from a two-byte character cut at the field's edge cannot hide a blank.
QString Field(std::string_view line, std::size_t first, std::size_t last) {
    const QString text =
        QString::fromStdString(platform::text::FromCp949(Positions(line, first, last)));
    // Every code point at or below 0x20 counts as blank, so tabs, CR and NUL are stripped at both
    // ends while blanks inside the field stay.
    auto outside = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype from = 0, to = text.size();
    while (from < to && outside(text.at(from)))
        ++from;
    while (to > from && outside(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

// An optional sign and decimal digits that fit the type; anything else is 0.
template <typename T>
T NumberOrZero(const QString& text) {
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // The range check runs on the 64-bit value, so for int a field of 3000000000 gives 0 rather
    // than a wrapped number; an empty text fails toLongLong and gives 0.
    if (!ok || value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
        return 0;
    // toLongLong also takes surrounding white space; the field is trimmed already, so only a
    // sign and digits pass.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only ASCII digits pass, since isDigit also accepts other scripts' digits, and a sign
        // only as the first character: "+12" gives 12, "1-2" gives 0.
        if (!(c.isDigit() && c.unicode() < 0x80) && !(i == 0 && (c == u'-' || c == u'+'))) return 0;
    }
    return static_cast<T>(value);
}

// ResultGridCells leaves the receive cell blank when a time formats to the same text as this
// value.
const QDateTime kNoTime(QDate(1990, 1, 1), QTime(0, 0));

// Characters 3 to 5 of the name's CP949 bytes.
std::string KindMark(const QString& name, bool upper) {
    // The mark is bytes 3 to 5, which are characters 3 to 5 only while the name's first five
    // characters are single-byte; a name of two bytes or fewer gives an empty mark that matches no
    // kind. ResultFileKind passes upper so "zip" counts, while WorkDescription compares the name
    // as written.
    std::string bytes = platform::text::ToCp949((upper ? name.toUpper() : name).toStdString());
    return bytes.size() > 2 ? bytes.substr(2, 3) : std::string();
}

constexpr const char* kReReceiveHint =
    "\r\r가장 최신의 송신 결과 내역을 조회하시려면 \"재수신\" 버튼을 눌러 재수신하시기 "
    "바랍니다.\r";

}  // namespace

TResultRecord ParseResultLine(std::string_view line) {
    TResultRecord r;
    // Positions 1 to 3, 12 to 20, 31, 42, 53, 59 and 72 to 73 are never read; a short line leaves
    // the later texts empty and the numbers 0.
    r.InfoName = Field(line, 4, 11);
    r.RecvID = Field(line, 21, 30);
    r.SendTime = DecodeResultTime(Field(line, 32, 41));
    r.RecvTime = DecodeResultTime(Field(line, 43, 52));
    r.RecvCnt = NumberOrZero<int>(Field(line, 54, 58));
    r.DataSize = NumberOrZero<qint64>(Field(line, 60, 71));
    // Last 0 takes everything from 74 to the line's end, which ReadResultLines caps at
    // kMaxResultLineBytes.
    r.StateText = Field(line, 74, 0);
    return r;
}

QDateTime DecodeResultTime(const QString& text) {
    // Example: "2403151230" sends "240315" to DecodeDateYYMMDD and "1230" plus "00", that is
    // "123000", to DecodeTimeHHMMSS.
    const QDate date = DecodeDateYYMMDD(text.left(6));
    // A time that is no existing time (2599) reads as midnight, like a date that is none.
    const QTime time =
        DecodeTimeHHMMSS(text.mid(6, 4) + QStringLiteral("00")).value_or(QTime(0, 0));
    return QDateTime(date, time);
}

TResultFileKind ResultFileKind(const TResultRecord& record) {
    const std::string mark = KindMark(record.InfoName, true);
    if (mark == "ZIP") return TResultFileKind::Zip;
    if (mark == "TXT") return TResultFileKind::Txt;
    return TResultFileKind::Data;
}

std::optional<qint64> ResultRowCount(const TResultRecord& record) {
    // Example: DataSize 800 gives 800 / 80 - 2 = 8 rows, and 850 also gives 8 because the division
    // drops the remainder. 160 gives 0, 159 gives nothing, and so does any ZIP or TXT file
    // whatever its size.
    if (ResultFileKind(record) != TResultFileKind::Data || record.DataSize < 160)
        return std::nullopt;
    return record.DataSize / 80 - 2;
}

TInstitutionLookup TInstitutionLookup::FromData(const TDM1& data) {
    TInstitutionLookup lookup;
    // With no open database or a failing query, the lookup is empty, so every name reads as
    // unregistered and every receiver ID as a general user.
    if (!data.IsOpen()) return lookup;
    QSqlQuery q(data.Database());
    ReadForwardOnly(q);
    // Rec order decides which institution wins when two share an APOUT or APBCODE, since both
    // lookups return the first match.
    if (!q.exec(QStringLiteral("SELECT Name, APID, APOUT, APBCODE FROM UserCode ORDER BY Rec")))
        return lookup;
    while (q.next())
        lookup.Add(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                   q.value(3).toString());
    return lookup;
}

void TInstitutionLookup::Add(const QString& name, const QString& apid, const QString& apout,
                             const QString& apbcode) {
    entries_.push_back({{name, apid}, apout, apbcode});
}

const TInstitutionLookup::Institution* TInstitutionLookup::BySendName(const QString& apout) const {
    // An empty key never matches, even an institution whose APOUT is empty.
    if (apout.isEmpty()) return nullptr;
    for (const Entry& e : entries_)
        if (e.apout == apout) return &e.institution;
    return nullptr;
}

bool TInstitutionLookup::IsBankEdiId(const QString& apbcode) const {
    if (apbcode.isEmpty()) return false;
    for (const Entry& e : entries_)
        if (e.apbcode == apbcode) return true;
    return false;
}

QString WorkDescription(const TResultRecord& record, const TInstitutionLookup& institutions) {
    const std::string mark = KindMark(record.InfoName, false);
    if (mark == "ZIP") return QStringLiteral("DB 자료보내기 (장애처리용)");
    if (mark == "TXT") return QStringLiteral("파일 보내기 (장애처리용)");
    if (const auto* i = institutions.BySendName(record.InfoName))
        return QStringLiteral("아파트뱅킹 (%1, %2)").arg(i->Name, i->APID);
    return QStringLiteral("알수없음 (해당 정보명이 등록되어 있지 않음)");
}

QString ReceiverName(const TResultRecord& record, const TInstitutionLookup& institutions) {
    // The fixed prefixes are tested before the table, so an ID with one of them is never counted
    // as the bank's, even when UserCode lists it.
    if (record.RecvID.startsWith(QStringLiteral("VIVOV")) ||
        record.RecvID.startsWith(QStringLiteral("HELP")))
        return QStringLiteral("아던트 HELP-DESK");
    if (institutions.IsBankEdiId(record.RecvID)) return QStringLiteral("누리은행 전산부");
    return QStringLiteral("일반 이용자");
}

QString ResultTimeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd  hh:mm"));
}

QString ThousandsText(qint64 value) {
    // Digits of the magnitude, grouped from the right; no locale decides the separator.
    const bool negative = value < 0;
    // The sign is cut from the text instead of negating the value, so the minimum qint64 is
    // grouped without overflow. Example: -1234567 gives the digits "1234567", commas go in at 4
    // and then at 1, giving "-1,234,567". Three digits or fewer get no comma.
    QString digits = QString::number(value);
    if (negative) digits.remove(0, 1);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return negative ? QStringLiteral("-") + digits : digits;
}

QStringList ResultGridHeadings() {
    return {QStringLiteral("정보명"),      QStringLiteral("수신자 ID"),
            QStringLiteral("송 신 시 각"), QStringLiteral("수 신 시 각"),
            QStringLiteral("건 수"),       QStringLiteral("상 태")};
}

QStringList ResultGridCells(const TResultRecord& record) {
    QString received = ResultTimeText(record.RecvTime);
    // Leaves the receive cell blank for a time equal to kNoTime, while the send cell is always
    // filled.
    if (received == ResultTimeText(kNoTime)) received.clear();
    QString rows;
    // Rows stay blank for fault-handling files and for sizes below 160.
    if (auto count = ResultRowCount(record)) rows = QString::number(*count);
    // The state cell tells only whether StateText is empty; the text itself appears in the detail
    // panel.
    return {record.InfoName,
            record.RecvID,
            ResultTimeText(record.SendTime),
            received,
            rows,
            record.StateText.isEmpty() ? QStringLiteral("정 상") : QStringLiteral("오 류")};
}

TResultDetail ResultDetail(const TResultRecord& record, const TInstitutionLookup& institutions) {
    TResultDetail d;
    d.Work = WorkDescription(record, institutions);
    d.RecvID = record.RecvID;
    d.RecvName = ReceiverName(record, institutions);
    d.RecvCnt = ThousandsText(record.RecvCnt);
    if (auto count = ResultRowCount(record)) d.DataCnt = ThousandsText(*count);
    // A size of 0, which is also what an unreadable size field gives, leaves the text empty, while
    // a receive count of 0 is shown as "0".
    if (record.DataSize > 0) d.DataSize = ThousandsText(record.DataSize);
    d.State = record.StateText.isEmpty() ? QStringLiteral("정상 처리") : record.StateText;
    return d;
}

bool ReadResultLines(const QString& path, const std::function<void(std::string_view)>& line) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    std::string current;
    bool overlong = false;  // bytes of the current line beyond the kept part are dropped
    bool afterCr = false;   // an LF right after a CR ends nothing more
    bool pending = false;   // the current line has begun
    auto end = [&] {
        line(current);
        current.clear();
        overlong = false;
        pending = false;
    };
    // A line may span blocks, since current and the flags live outside the loop and carry over
    // from one read to the next.
    char block[64 * 1024];
    for (;;) {
        const qint64 got = file.read(block, sizeof block);
        if (got <= 0) break;  // end of file or a read error: keep what was read
        for (qint64 i = 0; i < got; ++i) {
            const char c = block[i];
            // A CR LF pair ends one line, not two, even when the CR closes one block and the LF
            // opens the next. CR CR or LF LF gives an empty line, which reaches the callback as an
            // empty view and becomes a record of empty fields.
            if (c == '\n' && afterCr) {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r' || c == '\n') {
                end();
                continue;
            }
            pending = true;
            // Bytes past kMaxResultLineBytes are dropped until the line ends, so a line of 2000
            // bytes delivers its first 1024.
            if (overlong) continue;
            if (current.size() < kMaxResultLineBytes)
                current.push_back(c);
            else
                overlong = true;
        }
    }
    // A last line without a line end is still delivered; a file ending in a line end gives no
    // extra empty line.
    if (pending) end();
    return true;
}

QString NoResultFileMessage() {
    return QStringLiteral("현재 수신되어 있는 송신 결과 파일이 없습니다.") +
           QString::fromUtf8(kReReceiveHint);
}

QString ResultFileTimeMessage(const QString& time) {
    return QStringLiteral("이 자료는 %1 현재의 송신 결과 내역입니다.").arg(time) +
           QString::fromUtf8(kReReceiveHint);
}

QString ReReceiveFailedMessage() {
    return QStringLiteral("수신한 송신 결과 파일이 없습니다.") + QString::fromUtf8(kReReceiveHint);
}

QString ResultStatusText(const QString& time) {
    return QStringLiteral("%1 현재 송신결과 내역").arg(time);
}

TSendResultInquiry::TSendResultInquiry(const TDM1& data, MessageService& messages,
                                       QString resultFolder, std::function<bool()> resultReceive)
    : data_(data),
      messages_(messages),
      result_folder_(std::move(resultFolder)),
      result_receive_(std::move(resultReceive)) {}

bool TSendResultInquiry::Load(const std::function<void()>& shown) {
    // Both are cleared before anything is read, so a missing file leaves the list and the status
    // empty.
    records_.clear();
    status_.clear();
    const auto found = platform::fs::FindFileNoCase(result_folder_.toStdString(),
                                                    SendResultFileName().toStdString());
    const QString path = found ? QString::fromStdString(found->string()) : QString();
    // The lookup is reread on every load, so the detail texts follow UserCode as it stands now.
    institutions_ = TInstitutionLookup::FromData(data_);
    // An empty path skips reading. Either that or a file that cannot be opened gives the no-file
    // message and false, and shown does not run.
    if (path.isEmpty() || !ReadResultLines(path, [this](std::string_view l) {
            records_.push_back(ParseResultLine(l));
        })) {
        messages_.InfoBox(NoResultFileMessage());
        return false;
    }
    // The time shown is the file's modification time, not any time inside the list.
    const QString time =
        QFileInfo(path).lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    status_ = ResultStatusText(time);
    if (shown) shown();
    messages_.InfoBox(ResultFileTimeMessage(time));
    return true;
}

bool TSendResultInquiry::ReReceive() {
    // An empty resultReceive counts as a failed receive and gives the same message.
    const bool received = result_receive_ && result_receive_();
    if (!received) messages_.InfoBox(ReReceiveFailedMessage());
    return received;
}

QString TSendResultInquiry::CountText(int row) const {
    if (records_.empty()) return QStringLiteral("자료 없음");
    // Example: three records give "2 / 3" for row 1, and "0 / 3" for row -1 or any row past the
    // end.
    const int shown = row >= 0 && static_cast<std::size_t>(row) < records_.size() ? row + 1 : 0;
    return QStringLiteral("%1 / %2").arg(shown).arg(records_.size());
}

TResultDetail TSendResultInquiry::Detail(int row) const {
    // An out-of-range row, -1 included, gives an empty detail, which ShowLine uses to clear the
    // panel.
    if (row < 0 || static_cast<std::size_t>(row) >= records_.size()) return {};
    return ResultDetail(records_[row], institutions_);
}

}  // namespace wardbank
