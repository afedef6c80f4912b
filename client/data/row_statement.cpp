#include "client/data/row_statement.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QVariant>

#include "client/data/store_engine.h"

namespace wardbank {

sqlite3* SqliteHandle(const QSqlDatabase& db) {
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

RowStatement::RowStatement(const QSqlDatabase& db, std::string_view sql)
    : handle_(SqliteHandle(db)) {
    if (!handle_ && db.isOpen() && EngineOf(db) == StoreEngine::Postgres) {
        db_ = db;
        query_ = QSqlQuery(db);
        query_.setForwardOnly(true);
        server_prepared_ = query_.prepare(QString::fromUtf8(sql.data(), qsizetype(sql.size())));
        if (!server_prepared_) error_ = query_.lastError().text();
        return;
    }
    if (!handle_) {
        error_ = QStringLiteral("no open database connection");
        return;
    }
    if (sqlite3_prepare_v2(handle_, sql.data(), int(sql.size()), &statement_, nullptr) !=
        SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

RowStatement::~RowStatement() {
    sqlite3_finalize(statement_);
}

void RowStatement::Keep(int result) {
    if (bind_result_ == SQLITE_OK && result != SQLITE_OK) bind_result_ = result;
}

void RowStatement::BindServer(int index, QVariant value) {
    if (index < 1) return;
    if (bound_.size() < std::size_t(index)) bound_.resize(std::size_t(index));
    bound_[std::size_t(index - 1)] = std::move(value);
}

void RowStatement::BindInt(int index, qint64 value) {
    if (server_prepared_) return BindServer(index, value);
    if (statement_) Keep(sqlite3_bind_int64(statement_, index, value));
}

void RowStatement::BindDouble(int index, double value) {
    if (server_prepared_) return BindServer(index, value);
    if (statement_) Keep(sqlite3_bind_double(statement_, index, value));
}

void RowStatement::BindText(int index, const QString& text) {
    if (server_prepared_) return BindServer(index, text.isNull() ? QVariant() : QVariant(text));
    if (!statement_) return;
    if (text.isNull()) return BindNull(index);
    Keep(sqlite3_bind_text16(statement_, index, text.utf16(), int(text.size() * 2),
                             SQLITE_TRANSIENT));
}

void RowStatement::BindUtf8(int index, std::string_view utf8) {
    if (server_prepared_)
        return BindServer(index, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    if (statement_)
        Keep(sqlite3_bind_text(statement_, index, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT));
}

void RowStatement::BindNull(int index) {
    if (server_prepared_) return BindServer(index, QVariant());
    if (statement_) Keep(sqlite3_bind_null(statement_, index));
}

RowStatement::TStep RowStatement::StepServer() {
    if (!executed_) {
        for (std::size_t i = 0; i < bound_.size(); ++i)
            query_.bindValue(int(i), bound_[i]);
        if (!query_.exec()) {
            error_ = query_.lastError().text();
            Reset();
            return TStep::Failed;
        }
        executed_ = true;
    }
    if (query_.isSelect() && query_.next()) {
        texts_.assign(std::size_t(query_.record().count()), std::string());
        return TStep::Row;
    }
    Reset();
    return TStep::Done;
}

RowStatement::TStep RowStatement::Step() {
    if (server_prepared_) return StepServer();
    if (!statement_) return TStep::Failed;
    const int result = bind_result_ == SQLITE_OK ? sqlite3_step(statement_) : bind_result_;
    if (result == SQLITE_ROW) return TStep::Row;
    if (result != SQLITE_DONE) error_ = QString::fromUtf8(sqlite3_errmsg(handle_));
    Reset();
    return result == SQLITE_DONE ? TStep::Done : TStep::Failed;
}

bool RowStatement::Run() {
    TStep step = Step();
    // A statement that does return rows is run to its end.
    while (step == TStep::Row)
        step = Step();
    return step == TStep::Done;
}

bool RowStatement::RunAlone() {
    if (!server_prepared_) return Run();
    QSqlQuery mark(db_);
    // Outside a transaction the server refuses the savepoint, and a refusal spoils nothing.
    if (!mark.exec(QStringLiteral("SAVEPOINT row_statement"))) return Run();
    if (Run()) return mark.exec(QStringLiteral("RELEASE SAVEPOINT row_statement"));
    mark.exec(QStringLiteral("ROLLBACK TO SAVEPOINT row_statement"));
    return false;
}

void RowStatement::Reset() {
    if (server_prepared_) {
        query_.finish();
        executed_ = false;
        bound_.clear();
        return;
    }
    if (!statement_) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    bind_result_ = SQLITE_OK;
}

qint64 RowStatement::Int(int column) const {
    if (server_prepared_) return query_.value(column).toLongLong();
    return sqlite3_column_int64(statement_, column);
}

bool RowStatement::IsNull(int column) const {
    if (server_prepared_) return query_.value(column).isNull();
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::string_view RowStatement::Utf8(int column) const {
    if (server_prepared_) {
        if (column < 0 || std::size_t(column) >= texts_.size()) return {};
        texts_[std::size_t(column)] = query_.value(column).toString().toStdString();
        return texts_[std::size_t(column)];
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    if (!text) return {};
    return {text, std::size_t(sqlite3_column_bytes(statement_, column))};
}

QString RowStatement::Text(int column) const {
    if (IsNull(column)) return {};
    const std::string_view utf8 = Utf8(column);
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

}  // namespace wardbank
