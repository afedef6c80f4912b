#include "client/log/folders.h"

#include <QDir>
#include <QFile>

#include "platform/fs/fs.h"

namespace wardbank {
namespace {

std::vector<std::string> PlainFiles(const QString& folder) {
    if (folder.trimmed().isEmpty()) return {};
    return platform::fs::ListRegularFiles(std::filesystem::path(folder.toStdString()));
}

// "*" any run, "?" one character, everything else itself without regard to ASCII case.
bool WildcardMatch(const QString& name, const QString& mask) {
    qsizetype n = 0, m = 0, star = -1, resume = 0;
    auto same = [](QChar a, QChar b) {
        return a == b || (a.unicode() < 0x80 && b.unicode() < 0x80 && a.toLower() == b.toLower());
    };
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == u'?' || (mask[m] != u'*' && same(mask[m], name[n])))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            star = m++;
            resume = n;
        } else if (star >= 0) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*')
        ++m;
    return m == mask.size();
}

}  // namespace

QString EnsureTrailingBackslash(const QString& text) {
    QString out = text.trimmed();
    // An empty folder stays empty: made into the root folder it would point housekeeping
    // (ClearFolder) at the top of the file system.
    if (out.isEmpty()) return out;
    if (!out.endsWith(QDir::separator())) out += QDir::separator();
    return out;
}

int CountFiles(const QString& folder) {
    return static_cast<int>(PlainFiles(folder).size());
}

int ListFiles(const QString& folder, const QString& mask, QStringList& names) {
    names.clear();
    // "*.*" matches every file, also those without a dot, as on the first platform.
    QString pattern = (mask.isEmpty() || mask == "*.*") ? QStringLiteral("*") : mask;
    for (const std::string& name : PlainFiles(folder)) {
        QString qname = QString::fromStdString(name);
        if (WildcardMatch(qname, pattern)) names << qname;
    }
    return static_cast<int>(names.size());
}

bool ClearFolder(const QString& folder, QString* error) {
    if (folder.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("비울 폴더가 지정되지 않았습니다.");
        return false;
    }
    QString base = EnsureTrailingBackslash(folder);
    std::vector<std::string> files = PlainFiles(base);
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        QFile file(base + QString::fromStdString(*it));
        if (!file.remove()) {
            if (error)
                *error = QStringLiteral("파일을 삭제할 수 없습니다: %1 (%2)")
                             .arg(file.fileName(), file.errorString());
            return false;
        }
    }
    return true;
}

}  // namespace wardbank
