// The bank's answers and bank-made documents arrive from the EDI host: any bytes, under either
// name, must be applied whole or not at all. Applied, every row is answered at most once and
// the totals of an answered batch never count more transferred rows or won than rows and won;
// refused, the tables are exactly as before.
//
// Input: one byte for the name (even: AP400, odd: AP200), then the document.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "client/data/data_module.h"
#include "client/edi/received_documents.h"
#include "client/edi/send_journal.h"
#include "client/main/scripted_messages.h"
#include "fuzz/client/staged_database.h"

namespace {

using namespace wardbank;

struct Store {
    QTemporaryDir folder;
    TDM1 data;
    ScriptedMessages messages;

    Store() {
        messages.recordWaits = false;
        wbfuzz::OpenStagedDatabase(folder, data);
        if (!SendJournal(data).Ready()) std::abort();  // its tables, as the first run makes them
        Run("INSERT INTO UserCode (Name, APID, APIN, APOUT, APBCODE) VALUES ('관리사무소', "
            "'APT0001', 'AP400', 'AP300', 'NRB0000')");
    }
    void Run(const char* sql) {
        QSqlQuery q(data.Database());
        if (!q.exec(QString::fromUtf8(sql))) {
            std::fprintf(stderr, "%s: %s\n", sql, q.lastError().text().toUtf8().constData());
            std::abort();
        }
    }
    // Two sent batches of the same day, one with two rows at the same place.
    void Reset() {
        for (const char* sql :
             {"DELETE FROM Apt2", "DELETE FROM Apt1", "DELETE FROM ReceivedJournal",
              "DELETE FROM UserCode WHERE APID <> 'APT0001'",
              "INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, SendDate, Stime) VALUES (1, "
              "'APT0001', '2026-12-13', 2, '2026-12-12', '10:00:00'), (2, 'APT0001', "
              "'2026-12-13', 2, '2026-12-12', '10:00:00')",
              "INSERT INTO Apt2 (AptID, BankCode, IcheDate, IcheMoney, IcheYebu, State, AptName, "
              "DanJi, Dong, Ho) VALUES (1, '35', '2026-12-13', 1000, 'Z', 2, 'A', 'B', '101', "
              "'1'), (1, '35', '2026-12-13', 2000, 'Z', 2, 'A', 'B', '101', '1'), (2, '11', "
              "'2026-12-13', 3000, 'Z', 2, 'A', 'B', '102', '1')"})
            Run(sql);
    }
    QString Snapshot() {
        QString all;
        for (const char* table : {"Apt1", "Apt2", "UserCode"}) {
            QSqlQuery q(data.Database());
            if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table))) std::abort();
            while (q.next())
                for (int c = 0; c < q.record().count(); ++c)
                    all += q.value(c).toString() + u'|';
        }
        return all;
    }
    qint64 Number(const char* sql) {
        QSqlQuery q(data.Database());
        if (!q.exec(QString::fromUtf8(sql)) || !q.next()) std::abort();
        return q.value(0).toLongLong();
    }
};

Store& TheStore() {
    static int argc = 1;
    static char name[] = "fuzz_received_document";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    static Store store;
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Store& store = TheStore();
    store.Reset();
    const QString before = store.Snapshot();
    const QString name = data[0] % 2 ? QStringLiteral("AP200") : QStringLiteral("AP400");
    const QByteArray document(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TBankMadeSummary summary;
    QString failure;
    const bool applied = ApplyReceivedDocument({store.data,
                                                store.messages,
                                                store.folder.path() + "/",
                                                QDate(2026, 12, 14),
                                                {},
                                                &summary,
                                                {}},
                                               name, document, &failure);
    if (!applied) {
        if (store.Snapshot() != before) std::abort();  // half applied
        return 0;
    }
    // The three original rows are each answered at most once: none is answered and still sent.
    if (store.Number("SELECT COUNT(*) FROM Apt2 WHERE State = 3 AND Rdate IS NULL") != 0)
        std::abort();
    if (store.Number("SELECT COUNT(*) FROM Apt1 WHERE E1JunNo + E1SucNo > E1TotNo OR "
                     "E1JunMon + E1SucMon > E1TotMon") != 0)
        std::abort();
    return 0;
}
