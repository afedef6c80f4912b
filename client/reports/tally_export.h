#pragma once
// The text file of a batch's detail rows: a header line of captions and one line per row of
// eighteen fixed-width columns joined by ";", CR LF, in CP949. Widths count CP949 bytes; a
// longer text is cut without splitting a two-byte character.

#include <QByteArray>
#include <QString>
#include <vector>

#include "client/reports/batch_reports.h"

namespace wardbank {

class MessageService;

// The whole file's bytes.
QByteArray TallyFileBytes(const std::vector<TReportRow>& rows);

// Writes the file as a whole, with the wait window counting the rows. False when it could not
// be written; the file is then left as it was.
bool WriteTallyFile(const QString& path, const std::vector<TReportRow>& rows,
                    MessageService& messages);

}  // namespace wardbank
