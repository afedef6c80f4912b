#pragma once
// Folder housekeeping: counting, listing and emptying the transfer folders.

#include <QString>
#include <QStringList>

namespace wardbank {

// The trimmed text with the platform separator added when it does not end with one.
QString EnsureTrailingBackslash(const QString& text);

// Number of plain files in the folder (with or without its trailing separator).
int CountFiles(const QString& folder);

// Clears the list and fills it with the names (without folder) of the plain files of the
// folder that match the mask ("*.*" or "*" for all; "?" and "*" wildcards, ASCII case
// ignored), in name order; returns their number.
int ListFiles(const QString& folder, const QString& mask, QStringList& names);

// Deletes every plain file of the folder, the last listed first. On the first failure stops
// and returns false with the reason (the caller shows it through the error display). A
// missing folder has nothing to delete.
[[nodiscard]] bool ClearFolder(const QString& folder, QString* error = nullptr);

}  // namespace wardbank
