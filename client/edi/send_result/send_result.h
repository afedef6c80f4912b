#pragma once
// The send-result inquiry without a window: the delivery-result list "RptEDI" that the
// communications library leaves in the result folder, read line by line into TResultRecord,
// the values and texts the window shows for a line, and the load and re-receive steps with
// their messages.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace wardbank {

class MessageService;
class TDM1;

// The list file's name in the result folder (found without regard to case).
inline QString SendResultFileName() {
    return QStringLiteral("RptEDI");
}

// One line of the list as the client reads it. Fields are cut from the line's CP949 bytes by
// position and trimmed of surrounding blanks and control characters.
struct TResultRecord {
    QString InfoName;     // positions 4 to 11: the document name
    QString RecvID;       // 21 to 30
    QDateTime SendTime;   // 32 to 41, YYMMDDhhmm
    QDateTime RecvTime;   // 43 to 52, YYMMDDhhmm
    int RecvCnt = 0;      // 54 to 58, 0 when not a number
    qint64 DataSize = 0;  // 60 to 71, 0 when not a number
    QString StateText;    // 74 to the end of the line; empty means no error
};

// Parses one line (its CP949 bytes, without the line end). Any bytes give a record.
TResultRecord ParseResultLine(std::string_view line);

// A YYMMDDhhmm time text: YYMMDD as a date (1990-01-01 when it is empty, not a number above 0
// or no existing date), hhmm with "00" appended as the time (midnight when it is empty, not a
// non-negative number or no existing time).
QDateTime DecodeResultTime(const QString& text);

// Files sent in fault handling carry "ZIP" or "TXT" in characters 3 to 5 of their name.
enum class TResultFileKind { Data, Zip, Txt };
TResultFileKind ResultFileKind(const TResultRecord& record);

// Rows of a data document: data size / 80 - 2 (whole numbers); nothing for fault-handling
// files and sizes below 160.
std::optional<qint64> ResultRowCount(const TResultRecord& record);

// The institutions' names for the list: by send-document name (APOUT) and by the bank's EDI
// ID (APBCODE). The first institution in table order wins; empty keys never match.
class TInstitutionLookup {
public:
    struct Institution {
        QString Name;
        QString APID;
    };

    // Reads UserCode once; empty when the data module is not open or the table cannot be read.
    static TInstitutionLookup FromData(const TDM1& data);

    void Add(const QString& name, const QString& apid, const QString& apout,
             const QString& apbcode);
    const Institution* BySendName(const QString& apout) const;
    bool IsBankEdiId(const QString& apbcode) const;

private:
    struct Entry {
        Institution institution;
        QString apout;
        QString apbcode;
    };
    std::vector<Entry> entries_;
};

// "DB 자료보내기 (장애처리용)", "파일 보내기 (장애처리용)", "아파트뱅킹 (name, APID)" or
// "알수없음 (해당 정보명이 등록되어 있지 않음)".
QString WorkDescription(const TResultRecord& record, const TInstitutionLookup& institutions);
// "아던트 HELP-DESK", "누리은행 전산부" or "일반 이용자".
QString ReceiverName(const TResultRecord& record, const TInstitutionLookup& institutions);

// "YYYY-MM-DD  hh:nn" (two blanks).
QString ResultTimeText(const QDateTime& time);
// A whole number with thousands separators: 1234567 -> "1,234,567".
QString ThousandsText(qint64 value);

// The six grid cells of a line.
inline constexpr int kResultGridColumns = 6;
QStringList ResultGridCells(const TResultRecord& record);
QStringList ResultGridHeadings();

// The texts of the detail panel for one line.
struct TResultDetail {
    QString Work;
    QString RecvID;
    QString RecvName;
    QString RecvCnt;
    QString DataCnt;
    QString DataSize;
    QString State;
};
TResultDetail ResultDetail(const TResultRecord& record, const TInstitutionLookup& institutions);

// The lines of a list file. Lines end at CR LF, LF or CR; a line longer than kMaxLineBytes
// keeps its first kMaxLineBytes bytes (a real record has 90). False when the file cannot be
// opened; a read error part way keeps the lines read before it.
inline constexpr std::size_t kMaxResultLineBytes = 1024;
bool ReadResultLines(const QString& path, const std::function<void(std::string_view)>& line);

// The messages of the inquiry.
QString NoResultFileMessage();
QString ResultFileTimeMessage(const QString& time);
QString ReReceiveFailedMessage();
QString ResultStatusText(const QString& time);

// Load and re-receive, with the messages they give.
class TSendResultInquiry {
public:
    // resultFolder: where the library keeps the list. resultReceive fetches a fresh list
    // through the library and tells whether it succeeded.
    TSendResultInquiry(const TDM1& data, MessageService& messages, QString resultFolder,
                       std::function<bool()> resultReceive);

    // Reads the list file: every line becomes a record and the status text names the file's
    // modification time; then shown runs (the window fills its grid) and an InfoBox tells the
    // same time. A missing file gives its own InfoBox and an empty list, without shown. False
    // when there was no file to read.
    bool Load(const std::function<void()>& shown = {});
    // Fetches a fresh list through the library; a failure is told with an InfoBox. The list
    // already loaded stays as it is either way.
    bool ReReceive();

    const std::vector<TResultRecord>& Records() const { return records_; }
    const TInstitutionLookup& Institutions() const { return institutions_; }
    const QString& StatusText() const { return status_; }

    // "row / lines" for the 0-based selected row, "자료 없음" for an empty list.
    QString CountText(int row) const;
    TResultDetail Detail(int row) const;

private:
    const TDM1& data_;
    MessageService& messages_;
    QString result_folder_;
    std::function<bool()> result_receive_;
    std::vector<TResultRecord> records_;
    TInstitutionLookup institutions_;
    QString status_;
};

}  // namespace wardbank
