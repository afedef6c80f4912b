#pragma once
// The row conversion: one household record of a file and an import layout become the fields
// of one new transfer row (of a batch, or of a group template). Batch imports and group
// imports share it; they differ only in the bank codes they accept.

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace wardbank {

// Start (1-based, 0 acts as 1) and size of one field, in bytes of the CP949 record. A value
// that is not a whole number is nullopt.
struct TLayoutField {
    std::optional<int> start;
    std::optional<int> size;
};

// The eight fields of a layout in the order the conversion takes them.
enum TLayoutFieldIndex : int {
    kLayoutDong,
    kLayoutHo,
    kLayoutResident,
    kLayoutBankCode,
    kLayoutBankNo,
    kLayoutAmount,
    kLayoutNapbuNo,
    kLayoutHolder,
    kLayoutFieldCount
};

struct TImportLayout {
    std::array<TLayoutField, kLayoutFieldCount> fields;
};

// What a conversion accepts: the bank codes and the largest amount of one row.
struct TConversionRules {
    int lowestBank = 10;
    int highestBank = 16;
    qint64 amountLimit = 5000000;
};
inline TConversionRules BatchRowRules(qint64 amountLimit) {
    return {10, 16, amountLimit};
}
inline TConversionRules GroupRowRules(qint64 amountLimit) {
    return {10, 15, amountLimit};
}

// The fields a record fills.
struct THouseholdRow {
    QString Dong, Ho;
    double DongInt = 0, HoInt = 0;
    QString Bigo;      // resident
    QString BankCode;  // two digits
    QString BankNo;    // the component's display form
    qint64 IcheMoney = 0;
    QString NapbuNo;
    QString Kita;  // account holder
};

struct TConversionResult {
    std::optional<THouseholdRow> row;
    QString error;  // the message of the first field that failed
};

// The piece of the record at start (1-based, below 1 acts as 1) and size, decoded from CP949.
// A piece past the end of the record is empty; a size of 0 or less yields empty text.
QString RecordPiece(const QByteArray& record, int start, int size);

// A text read as a whole number (an optional sign and digits, blanks around allowed); 0 when
// it is not one. Building and unit numbers are read this way for sorting.
double WholeNumberOrZero(const QString& text);

// A money text read as whole won: an optional sign, digits, and an optional fraction of
// zeros; nothing when it is anything else or too large.
std::optional<qint64> ParseMoney(const QString& text);

TConversionResult ConvertHouseholdRecord(const QByteArray& record, const TImportLayout& layout,
                                         const TConversionRules& rules);

// Stores a converted row into "Apt2" or "GroupAp2" under the batch or group aptId with its
// transfer date: flag "Z", state 1, and DataNo one more than the highest of that batch. On
// failure returns false with the message for the error list in error.
[[nodiscard]] bool StoreHouseholdRow(QSqlDatabase db, const QString& table, int aptId,
                                     const QString& icheDate, const THouseholdRow& row,
                                     QString* error);

// Where a stored row came from: the caller's number for it and its record, given back when
// the store refuses the row only after Store took it.
struct TRowSource {
    qint64 number = 0;
    QByteArray record;
};

struct TLateRefusal {
    TRowSource source;
    QString error;  // the message for the error list
};

// Stores many converted rows into one batch or group, as StoreHouseholdRow does one: the
// statement is prepared once and DataNo counts on from the highest of the batch. On a server
// the rows go a thousand at a time in one COPY; when the server refuses one of them, that
// thousand goes row by row, so that only the refused rows are left out.
class HouseholdRowWriter {
public:
    HouseholdRowWriter(QSqlDatabase db, const QString& table, int aptId, QString icheDate);
    ~HouseholdRowWriter();
    HouseholdRowWriter(const HouseholdRowWriter&) = delete;
    HouseholdRowWriter& operator=(const HouseholdRowWriter&) = delete;

    // False with the message for the error list when the row is refused at once; on a server
    // true may only mean the row waits for the next COPY.
    [[nodiscard]] bool Store(const THouseholdRow& row, QString* error, TRowSource source = {});
    // Stores the rows still waiting; the rows refused since the last call, in their order.
    // Called before the transaction is committed.
    [[nodiscard]] std::vector<TLateRefusal> Flush();
    // The store's own words for the last failure, for the log.
    const QString& StoreDetail() const { return detail_; }

private:
    struct Statement;
    struct Waiting {
        THouseholdRow row;
        TRowSource source;
    };
    bool Insert(const THouseholdRow& row, QString* error);
    void StoreWaiting();
    // The text fields a row fills, with the widths their table allows.
    static constexpr std::array<const char*, 7> kTextFields = {
        "Dong", "Ho", "Bigo", "BankCode", "BankNo", "NapbuNo", "Kita"};
    static constexpr std::size_t kRowsPerCopy = 1000;
    std::array<qsizetype, kTextFields.size()> text_sizes_{};
    QString table_;
    int apt_id_;
    QString iche_date_;
    std::unique_ptr<Statement> statement_;
    qint64 next_data_no_ = 0;  // 0: not read yet
    std::vector<Waiting> waiting_;
    std::vector<TLateRefusal> late_;
    QString detail_;
};

}  // namespace wardbank
