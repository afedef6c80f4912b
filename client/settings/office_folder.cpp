/*
 * Detects a packaged installation and builds each user's office folder from the files the package
 * ships. PrepareOfficeFolder first makes the six sub-folders, then copies the shipped database and
 * each file of the shipped Script folder through CopyIfMissing, stopping at the first failure with
 * a Korean message in failure. Copies go through a '.part' name and a rename, and anything already
 * at a target is left alone, so running it at every start only fills in what is missing.
 */
#include "client/settings/office_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace wardbank {
namespace {

constexpr const char* kDatabaseFile = "Data/Wardbank.db";

bool Fail(QString* failure, const QString& text) {
    if (failure) *failure = text;
    return false;
}

// Copies a shipped file the office does not have yet; an existing copy is the office's own.
bool CopyIfMissing(const QString& source, const QString& target, QFile::Permissions permissions,
                   QString* failure) {
    if (QFileInfo::exists(target)) return true;
    // Copied under a temporary name and renamed, so a start cut short leaves no half file
    // that the next start would take for the office's own.
    const QString partial = target + QStringLiteral(".part");
    // A leftover '.part' from a copy cut short is removed first, since QFile::copy does not
    // overwrite an existing file.
    QFile::remove(partial);
    // Permissions are set before the rename, so the file appears under its real name only once
    // restricted.
    if (!QFile::copy(source, partial) || !QFile::setPermissions(partial, permissions) ||
        !QFile::rename(partial, target)) {
        QFile::remove(partial);
        return Fail(failure,
                    QStringLiteral("%1 파일을 %2(으)로 복사할 수 없습니다.")
                        .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(target)));
    }
    return true;
}

}  // namespace

bool IsPackagedInstallation(const QString& programFilesFolder) {
    return QFileInfo(QDir(programFilesFolder).filePath(QString::fromLatin1(kPackagedMarkerFile)))
        .isFile();
}

QString UserOfficeFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The native separator is appended because every folder path is expected to end with one.
    return QDir::toNativeSeparators(QDir(data).filePath(QStringLiteral("wardbank"))) +
           QDir::separator();
}

bool PrepareOfficeFolder(const QString& officeFolder, const QString& programFilesFolder,
                         QString* failure) {
    const QDir office(officeFolder);
    for (const char* sub : {"Data", "Send", "Recv", "Result", "Script", "Temp"}) {
        // mkpath also succeeds when the folder already exists, so later starts pass through this
        // loop.
        if (!QDir().mkpath(office.filePath(QString::fromLatin1(sub))))
            return Fail(
                failure,
                QStringLiteral("사무소 폴더 %1을(를) 만들 수 없습니다.")
                    .arg(QDir::toNativeSeparators(office.filePath(QString::fromLatin1(sub)))));
    }
    const QDir shipped(programFilesFolder);
    if (!CopyIfMissing(shipped.filePath(QString::fromLatin1(kDatabaseFile)),
                       office.filePath(QString::fromLatin1(kDatabaseFile)),
                       QFile::ReadOwner | QFile::WriteOwner, failure))
        return false;
    const QDir scripts(shipped.filePath(QStringLiteral("Script")));
    // Only plain files are copied; sub-folders of Script are skipped, and an empty shipped Script
    // folder copies nothing.
    for (const QString& name : scripts.entryList(QDir::Files)) {
        if (!CopyIfMissing(scripts.filePath(name),
                           office.filePath(QStringLiteral("Script/") + name),
                           QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup, failure))
            return false;
    }
    return true;
}

QString PackagedUpgradeSkippedText() {
    return QStringLiteral(
        "패키지로 설치된 프로그램이므로 자동 업그레이드를 하지 않습니다. 새 버전은 패키지로 "
        "설치하십시오.");
}

}  // namespace wardbank
