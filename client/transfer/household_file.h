#pragma once
// Household files as the import reads them: records of a fixed length or lines of text, in
// CP949. The files come from other programs and are checked before anything is converted:
// a file that is no CP949 text is refused as a whole, a record that holds bytes no CP949
// character is made of is rejected on its own.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

namespace wardbank {

// A line counts with its first 255 bytes only; the rest of a longer line is skipped.
inline constexpr int kLineRecordLimit = 255;
// Of a fixed-length record no more bytes are kept than a layout can reach (start and size
// are small integers); the rest of a longer record is skipped.
inline constexpr int kFixedRecordKept = 65536;
// How much of the file's beginning is looked at to tell whether it is CP949 text.
inline constexpr int kFileSampleBytes = 65536;

enum class TFileVerdict {
    Text,     // CP949 text (or plain ASCII)
    Empty,    // no byte at all
    Unicode,  // UTF-8 or UTF-16: the Korean letters would turn into other letters
    Binary,   // full of control bytes no text file holds
};

// Looks at the first bytes of a file. recordLength 0 means lines; fixed-length files may pad
// their fields with zero bytes, text files may not.
TFileVerdict InspectHouseholdSample(const QByteArray& sample, int recordLength, bool wholeFile);

// The user's words for a file that is refused.
QString FileVerdictMessage(TFileVerdict verdict, const QString& path);
QString FileCannotOpenMessage(const QString& path);
QString FileReadFailedMessage(const QString& path);

// True when every byte of the record belongs to a CP949 character (a two-byte character
// cut at the record's end included). A zero byte or another control byte (but tab, line and
// page breaks) is no text.
bool IsCp949Record(const QByteArray& record);

// The message of a record that is no CP949 text.
QString NotTextRecordMessage();

// Reads one record after another from a device opened for reading.
class HouseholdRecordReader {
public:
    // recordLength < 1: lines ending in LF, CR LF or CR; else records of exactly that many
    // bytes, line breaks included, the last one possibly shorter. Zero bytes of fixed-length
    // records are read as blanks.
    HouseholdRecordReader(QIODevice& device, int recordLength);

    // The next record; false at the end of the file or when reading failed (Failed()).
    bool Next(QByteArray& record);
    bool Failed() const { return failed_; }
    // Records handed out so far, blank ones included.
    qint64 Count() const { return count_; }

private:
    bool Fill();
    bool NextLine(QByteArray& record);
    bool NextFixed(QByteArray& record);

    QIODevice& device_;
    int length_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    bool skip_lf_ = false;  // a CR ended the last line: an LF right after it belongs to it
    qint64 count_ = 0;
};

// True when the record, without blanks and control characters, is empty.
bool IsBlankRecord(const QByteArray& record);

// The preview of a file: up to five records, each its first 80 characters, shorter ones
// filled with blanks to 80. Fixed-length records stop before one that would be incomplete;
// zero bytes show as blanks. The records are kept as read (for the pieces) and as shown.
struct TFilePreview {
    QList<QByteArray> records;  // as read
    QStringList lines;          // as shown, 80 characters each
    QString Text() const;       // the lines joined by line breaks; one empty line when none
};
TFilePreview ReadFilePreview(QIODevice& device, int recordLength);
TFilePreview ReadFilePreview(const QString& path, int recordLength);

}  // namespace wardbank
