#pragma once
// Records of the result and bank-made documents written from their layouts, and folders for a
// transfer, on top of the transfer fixture's database.

#include <QDir>
#include <QFile>
#include <string>

#include "platform/text/cp949.h"
#include "tests/client/transfer/transfer_fixture.h"

namespace wbtest {

// A 98-byte record of blanks with fields put at their offsets (UTF-8 text, written as CP949),
// followed by CR LF.
inline std::string Record(std::initializer_list<std::pair<std::size_t, std::string>> fields) {
    std::string r(98, ' ');
    for (const auto& [offset, utf8] : fields) {
        const std::string bytes = platform::text::ToCp949(utf8);
        r.replace(offset, bytes.size(), bytes);
    }
    return r + "\r\n";
}

// AP400 records.
inline std::string Ap400Head(const std::string& gigan, const std::string& date, int aptId) {
    std::string id = std::to_string(aptId);
    return Record({{0, "11"}, {2, gigan}, {38, date}, {94, id}});
}
inline std::string Ap400Row(const std::string& aptName, const std::string& danJi,
                            const std::string& dong, const std::string& ho, const std::string& bank,
                            long amount, const std::string& flag, const std::string& code) {
    char money[8];
    std::snprintf(money, sizeof money, "%07ld", amount);
    return Record({{0, "22"},
                   {7, bank},
                   {9, "123-45-678901"},
                   {23, aptName},
                   {39, danJi},
                   {49, dong},
                   {59, ho},
                   {69, "납부자"},
                   {79, money},
                   {93, flag},
                   {94, code}});
}
inline std::string Trailer() {
    return Record({{0, "33"}});
}

inline QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EdiFixture : public TransferFixture {
protected:
    void SetUp() override {
        TransferFixture::SetUp();
        send_ = folder_ + "Send/";
        recv_ = folder_ + "Recv/";
        QDir().mkpath(send_);
        QDir().mkpath(recv_);
    }
    void WriteDocument(const QString& name, const std::string& bytes) {
        QFile f(recv_ + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    QStringList Files(const QString& folder) {
        return QDir(folder).entryList(QDir::Files, QDir::Name);
    }
    // A row of a batch with the place fields the results are matched on.
    void AddRow(int aptId, const QString& dong, const QString& ho, qint64 money,
                const QString& bank = "11", const QString& date = "2026-12-13", int state = 2) {
        Exec(QStringLiteral("INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, "
                            "IcheYebu, State, AptName, DanJi, Dong, Ho) VALUES (%1, '%2', "
                            "'123-45-678901', '%3', %4, 'Z', %5, '푸른마을', '1단지', '%6', '%7')")
                 .arg(aptId)
                 .arg(bank, date)
                 .arg(money)
                 .arg(state)
                 .arg(dong, ho));
    }
    // Every read of the column fails while the rest of the table works: the table is put
    // behind a view whose column cannot be computed, and writes pass through to it.
    void BreakReads(const QString& table, const QString& column) {
        if (OnServerEngine()) return BreakReadsOnServer(table, column);
        QStringList columns, selected, values, sets;
        for (const QString& c :
             Column(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) {
            columns << c;
            selected << (c == column ? QStringLiteral("json('x') AS %1").arg(c) : c);
            values << QStringLiteral("NEW.") + c;
            if (c != column) sets << c + QStringLiteral(" = NEW.") + c;
        }
        const QString key =
            Column(
                QStringLiteral("SELECT name FROM pragma_table_info('%1') WHERE pk = 1").arg(table))
                .value(0);
        Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_kept").arg(table));
        Exec(QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %1_kept")
                 .arg(table, selected.join(u',')));
        Exec(QStringLiteral("CREATE TRIGGER %1_insert INSTEAD OF INSERT ON %1 BEGIN INSERT INTO "
                            "%1_kept (%2) VALUES (%3); END")
                 .arg(table, columns.join(u','), values.join(u',')));
        Exec(QStringLiteral("CREATE TRIGGER %1_update INSTEAD OF UPDATE ON %1 BEGIN UPDATE "
                            "%1_kept SET %2 WHERE %3 = NEW.%3; END")
                 .arg(table, sets.join(u','), key));
    }
    // The server's simple views take writes to their plain columns by themselves.
    void BreakReadsOnServer(const QString& table, const QString& column) {
        Exec(
            QStringLiteral("CREATE OR REPLACE FUNCTION broken_read() RETURNS text AS $$ BEGIN "
                           "RAISE EXCEPTION 'broken read'; END $$ LANGUAGE plpgsql VOLATILE"));
        QStringList selected;
        for (const QString& c : wardbank::TableColumns(dm_.Database(), table))
            selected << (c == column.toLower() ? QStringLiteral("broken_read() AS %1").arg(c) : c);
        Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_kept").arg(table));
        Exec(QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %1_kept")
                 .arg(table, selected.join(u',')));
    }
    // The store's words for a read that BreakReads made fail.
    QString BrokenReadWords() const {
        return OnServerEngine() ? QStringLiteral("broken read") : QStringLiteral("malformed JSON");
    }
    void RepairReads(const QString& table) {
        Exec(QStringLiteral("DROP VIEW %1").arg(table));
        Exec(QStringLiteral("ALTER TABLE %1_kept RENAME TO %1").arg(table));
    }
    QString send_, recv_;
};

}  // namespace wbtest
