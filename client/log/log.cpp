/*
 * Formats and writes the monthly program log and the import error list, both as CP949 text with CR
 * LF line ends. LogFilePath and LogLine build the file name and the stamp from one LocalDateTime,
 * which WriteLog reads once from the clock. SaveErrorList writes through QSaveFile, so Error.txt
 * is replaced only on commit, and then reports through the caller's callback.
 */
#include "client/log/log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "platform/text/cp949.h"

namespace wardbank {
namespace {

// Pads to at least two digits: 7 becomes "07", and larger values keep all their digits.
QString Two(int v) {
    return QString::number(v).rightJustified(2, u'0');
}

QString WithSeparator(const QString& folder) {
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

// CR LF is appended after the conversion, as raw bytes.
QByteArray Cp949Line(const QString& text) {
    std::string bytes = platform::text::ToCp949(text.toStdString());
    bytes += "\r\n";
    return QByteArray::fromStdString(bytes);
}

}  // namespace

// For example, year 5, month 3 gives the folder with a separator, then "000503.log".
QString LogFilePath(const QString& programFolder, const platform::clock::LocalDateTime& now) {
    return WithSeparator(programFolder) + QString::number(now.year).rightJustified(4, u'0') +
           Two(now.month) + ".log";
}

QString LogLine(const platform::clock::LocalDateTime& now, const QString& message, bool error) {
    QString stamp =
        Two(now.day) + u' ' + Two(now.hour) + u':' + Two(now.minute) + u':' + Two(now.second);
    // In CP949 each of the two Hangul letters takes two bytes, so both markers are six bytes wide
    // and messages start at the same byte column.
    return stamp + (error ? QStringLiteral(" 에러 ") : QStringLiteral("      ")) + message;
}

void WriteLog(const QString& programFolder, const platform::clock::Clock& clock,
              const QString& message, bool error) {
    const platform::clock::LocalDateTime now = clock.Now();  // one reading: file and line agree
    QFile file(LogFilePath(programFolder, now));
    // Append mode creates a missing file; a failed open drops the line silently.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(Cp949Line(LogLine(now, message, error)));
}

QString ErrorListMessage(int count, const QString& path) {
    return QStringLiteral(
               "총 %1 건의 자료에서 오류가 발견되었습니다.\r\r자세한 내역은 파일 \"%2\"를 "
               "참조하시기 바랍니다.")
        .arg(QString::number(count), path);
}

bool SaveErrorList(const QString& programFolder, const QStringList& items,
                   const QStringList& errors, const std::function<void(const QString&)>& infoBox,
                   QString* failure) {
    // Mismatched lengths are rejected before anything touches the disk.
    if (items.size() != errors.size()) {
        if (failure) *failure = QStringLiteral("오류 목록의 항목 수와 오류 수가 다릅니다.");
        return false;
    }
    QString folder = WithSeparator(programFolder) + "Temp";
    QDir().mkdir(folder);  // one level; an existing folder or a failure is found out below
    QString path = folder + QDir::separator() + "Error.txt";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (failure) *failure = file.errorString();
        return false;
    }
    // Individual write results are not checked; commit reports any failure.
    for (qsizetype i = 0; i < items.size(); ++i)
        file.write(Cp949Line(items[i] + QStringLiteral("   오류 : ") + errors[i]));
    if (!file.commit()) {
        if (failure) *failure = file.errorString();
        return false;
    }
    // The callback runs only after a successful commit, and an empty function is skipped.
    if (infoBox) infoBox(ErrorListMessage(static_cast<int>(items.size()), path));
    return true;
}

}  // namespace wardbank
