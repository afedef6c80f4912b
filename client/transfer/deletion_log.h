#pragma once
// The log line written for every deleted batch or group header.

#include <QSqlRecord>
#include <QString>

namespace wardbank {

// caption + " 자료삭제", then ", <name> <value>" for each name of a fixed list of header
// fields that the record has (matched without regard to case), in the list's order.
QString DeletionLogLine(const QString& caption, const QSqlRecord& header);

}  // namespace wardbank
