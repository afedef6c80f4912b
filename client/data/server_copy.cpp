/*
 * Gathers rows in COPY's text form in one string and sends them to PostgreSQL in a single COPY
 * FROM STDIN. Each field call appends a value, with Separate putting a tab before every field but
 * the first, and EndRow ends the line and counts it. Send runs Copy inside RunInSavepoint, then
 * empties the buffer, the count and the row flag whatever the outcome.
 */
#include "client/data/server_copy.h"

#include <libpq-fe.h>

#include <cstdio>

#include "client/data/server_handle.h"

namespace wardbank {

// Other bytes, UTF-8 sequences included, are copied unchanged. A tab inside a value becomes a
// backslash followed by t, so it cannot split the field.
void AppendCopyText(std::string& out, std::string_view utf8) {
    for (const char c : utf8) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
}

ServerRowCopy::ServerRowCopy(const QSqlDatabase& db, std::string target)
    : connection_(ServerHandle(db)), target_(std::move(target)) {}

void ServerRowCopy::Separate() {
    if (row_open_) data_ += '\t';
    row_open_ = true;
}

void ServerRowCopy::Int(qint64 value) {
    Separate();
    data_ += std::to_string(value);
}

void ServerRowCopy::Double(double value) {
    Separate();
    char text[32];
    // Seventeen significant digits let the server read back the same double: 0.1 is sent as
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    data_ += text;
}

void ServerRowCopy::Text(const QString& text) {
    // Only a null text becomes NULL; an empty text is sent as an empty field.
    if (text.isNull()) return Null();
    Separate();
    AppendCopyText(data_, text.toStdString());
}

void ServerRowCopy::Null() {
    Separate();
    data_ += "\\N";
}

void ServerRowCopy::EndRow() {
    data_ += '\n';
    row_open_ = false;
    ++rows_;
}

bool ServerRowCopy::Copy(QString* error) {
    // The result's own message is preferred over the connection's. The result is freed here, and
    // false is returned so the caller can assign it.
    auto failed = [&](PGresult* result) {
        if (error)
            *error = QString::fromUtf8(result ? PQresultErrorMessage(result)
                                              : PQerrorMessage(connection_))
                         .trimmed();
        PQclear(result);
        return false;
    };
    PGresult* started = PQexec(connection_, ("COPY " + target_ + " FROM STDIN").c_str());
    if (PQresultStatus(started) != PGRES_COPY_IN) return failed(started);
    PQclear(started);
    // If the data or the end cannot be put, the copy is ended with an error text, so the server
    // fails it and says why.
    if (PQputCopyData(connection_, data_.data(), int(data_.size())) != 1 ||
        PQputCopyEnd(connection_, nullptr) != 1) {
        // The server still answers the copy; its words say more than ours.
        PQputCopyEnd(connection_, "the rows could not be sent");
    }
    bool stored = true;
    // Every result of the copy is read, so the connection is free for the next statement.
    while (PGresult* result = PQgetResult(connection_)) {
        // Only the first failure is kept. continue is needed because failed has already freed the
        // result.
        if (PQresultStatus(result) != PGRES_COMMAND_OK && stored) {
            stored = failed(result);
            continue;
        }
        PQclear(result);
    }
    return stored;
}

bool ServerRowCopy::Send(QString* error) {
    // Without a connection this returns false and leaves *error untouched.
    const bool stored = connection_ && RunInSavepoint(connection_, [&] { return Copy(error); });
    data_.clear();
    rows_ = 0;
    row_open_ = false;
    return stored;
}

}  // namespace wardbank
