/*
 * Builds a zip of four text entries for one run: the JSON record with its steps, the log lines
 * around the run's time, a dump of the installation's registry section with secret-named values
 * withheld, and the program's executable files with their sizes and SHA-256 digests.
 * WriteSupportBundle gathers all four in memory first. It writes them through minizip to the file
 * name plus ".part", and renames that to the target only when every entry and the close succeeded.
 */
#include "client/history/support_bundle.h"

#include <minizip/zip.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include "client/history/run_report.h"
#include "client/log/log.h"
#include "platform/text/cp949.h"

namespace wardbank {

namespace {

// The installation's registry section, value by value, secrets left out.
void DumpKey(platform::registry::Store& store, const std::string& path, QString& out) {
    // A missing key adds nothing.
    const std::optional<platform::registry::Key> key = store.OpenKey(path, false);
    if (!key) return;
    for (const std::string& name : key->ValueNames()) {
        const QString shown = QString::fromStdString(path + "\\" + name);
        // The check looks only at the value's name; a secret value is never read.
        if (IsSecretSetting(QString::fromStdString(name))) {
            out += shown + QStringLiteral(" = (비밀 값이라 넣지 않았습니다)\n");
            continue;
        }
        // Tries text, then integer, then binary; a value none of them can read is left out without
        // a line.
        if (const auto text = key->ReadText(name))
            out += shown + " = " + QString::fromStdString(*text) + '\n';
        else if (const auto number = key->ReadInteger(name))
            out += shown + " = " + QString::number(*number) + '\n';
        else if (const auto bytes = key->ReadBinary(name))
            out += shown + QStringLiteral(" = (이진 값 %1바이트)\n").arg(bytes->size());
    }
    // Subkeys are visited depth-first, each line carrying the full path.
    for (const std::string& sub : key->SubKeyNames())
        DumpKey(store, path + "\\" + sub, out);
}

// The log lines of the run's minutes: "DD hh:nn:ss ..." from a minute before its start to a
// minute after its last step.
QString LogLines(const QString& programFolder, const TRunSummary& run,
                 const std::vector<TRunStep>& steps) {
    // For example, a start at 10:00:05 with a last step at 10:03:40 keeps lines from 09:59:05
    // through 10:04:40. Steps with an invalid time do not widen the window.
    const QDateTime from = run.started.addSecs(-60);
    QDateTime to = run.started;
    for (const TRunStep& step : steps)
        if (step.time.isValid() && step.time > to) to = step.time;
    to = to.addSecs(60);
    QString lines;
    // Reads one file per month from the window's first month to its last, so a run across a month
    // boundary reads both files; months with no file are skipped.
    for (QDate month(from.date().year(), from.date().month(), 1); month <= to.date();
         month = month.addMonths(1)) {
        const platform::clock::LocalDateTime at{month.year(), month.month(), 1, 0, 0, 0, 0};
        QFile log(LogFilePath(programFolder, at));
        if (!log.open(QIODevice::ReadOnly)) continue;
        const QString text =
            QString::fromStdString(platform::text::FromCp949(log.readAll().toStdString()));
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            // The date comes from the file's month plus the line's first two characters, and the
            // time from characters 3 to 10. A line without that stamp gives an invalid time and is
            // dropped.
            const QDateTime when(QDate(month.year(), month.month(), line.left(2).toInt()),
                                 QTime::fromString(line.mid(3, 8), QStringLiteral("HH:mm:ss")));
            if (when.isValid() && when >= from && when <= to) lines += line + '\n';
        }
    }
    return lines;
}

// The program folder's files with their sizes and SHA-256 digests.
QString Versions(const QString& programFolder) {
    QString out;
    const QFileInfoList files =
        QDir(programFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : files) {
        // Only executable files or names ending in ".so" are listed.
        if (!info.isExecutable() && !info.fileName().endsWith(QLatin1String(".so"))) continue;
        QFile file(info.filePath());
        QCryptographicHash digest(QCryptographicHash::Sha256);
        // A file that cannot be opened is still listed, with the digest of empty input.
        if (file.open(QIODevice::ReadOnly)) digest.addData(&file);
        out += QStringLiteral("%1\t%2\t%3\n")
                   .arg(info.fileName())
                   .arg(info.size())
                   .arg(QString::fromLatin1(digest.result().toHex()));
    }
    return out;
}

bool AddEntry(zipFile zip, const char* name, const QByteArray& bytes) {
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    // tm_zip takes seconds, minutes, hours, day, zero-based month and year, hence month - 1.
    info.tmz_date = {uInt(now.time().second()),    uInt(now.time().minute()),
                     uInt(now.time().hour()),      uInt(now.date().day()),
                     uInt(now.date().month() - 1), uInt(now.date().year())};
    // Each entry is deflated with default compression; the chain stops at the first minizip call
    // that fails.
    return zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
           zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK &&
           zipCloseFileInZip(zip) == ZIP_OK;
}

}  // namespace

bool IsSecretSetting(const QString& name) {
    // A case-insensitive search anywhere in the name, except "pw", which must end it. For example,
    // "UserPass", "ApiKey", "LoginPw" and also "Keyboard" count as secret.
    static const QRegularExpression secret(QStringLiteral("pass|pwd|pw$|pin|secret|key|otp"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(name).hasMatch();
}

bool WriteSupportBundle(TDM1& data, const Installation& installation, const TRunSummary& run,
                        const QString& file, QString* failure) {
    QString settings;
    DumpKey(installation.Registry(), "Software\\" + installation.Root().toStdString(), settings);
    // Everything is gathered before the zip is opened, so building the entries leaves no file
    // behind.
    const QByteArray entries[][2] = {
        {"run.json", QJsonDocument(RunJson(data, run, true)).toJson(QJsonDocument::Indented)},
        {"log.txt",
         LogLines(installation.ProgramFolder(), run, RunSteps(data, run.runId)).toUtf8()},
        {"settings.txt", settings.toUtf8()},
        // The files of the program that runs, wherever the office folder is.
        {"versions.txt", Versions(QCoreApplication::applicationDirPath()).toUtf8()},
    };
    const QString partial = file + QStringLiteral(".part");
    zipFile zip = zipOpen64(QFile::encodeName(partial).constData(), APPEND_STATUS_CREATE);
    bool written = zip != nullptr;
    // After the first failure the remaining entries are skipped, but the zip is still closed
    // below.
    for (const auto& [name, bytes] : entries)
        written = written && AddEntry(zip, name.constData(), bytes);
    if (zip && zipClose(zip, nullptr) != ZIP_OK) written = false;
    // QFile::rename does not replace an existing file, so the target is removed before the rename.
    QFile::remove(file);
    if (!written || !QFile::rename(partial, file)) {
        QFile::remove(partial);
        if (failure) *failure = QStringLiteral("지원 파일 %1을(를) 쓰지 못했습니다.").arg(file);
        return false;
    }
    return true;
}

}  // namespace wardbank
