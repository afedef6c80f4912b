#pragma once
// Rows for one table sent to a database server in one COPY: a hundred thousand households in
// the time a few thousand single statements take. The rows are gathered as text here and go
// to the server together.

#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>
#include <string>
#include <string_view>

struct pg_conn;

namespace wardbank {

class ServerRowCopy {
public:
    // target: the table and its columns, as "Apt2 (AptID, Dong)". Usable() only on an open
    // server connection.
    ServerRowCopy(const QSqlDatabase& db, std::string target);

    bool Usable() const { return connection_ != nullptr; }

    // The fields of the row being gathered, in the order of the columns.
    void Int(qint64 value);
    void Double(double value);
    void Text(const QString& text);  // a null text is NULL
    void Null();
    void EndRow();
    std::size_t Rows() const { return rows_; }

    // Sends the gathered rows inside a savepoint of the open transaction: every row is
    // stored, or none and the transaction goes on as before (on failure says why). The
    // rows are let go either way.
    [[nodiscard]] bool Send(QString* error);

private:
    void Separate();
    bool Copy(QString* error);
    pg_conn* connection_ = nullptr;
    std::string target_;
    std::string data_;
    bool row_open_ = false;
    std::size_t rows_ = 0;
};

// A text as one field of COPY's text form: backslash, tab and line ends escaped.
void AppendCopyText(std::string& out, std::string_view utf8);

}  // namespace wardbank
