/*
 * Prepares a program folder for a demo run. It creates Data, copies a template database in and
 * fills it with sample batches and a group, and writes a fixed-length household file. It then
 * stores the client's connection, login and host settings in the registry, under the root computed
 * for the folder's program file. The database and the household file are written only when absent,
 * so an existing demo keeps its data, while the settings and modem scripts are rewritten on every
 * call. Any failure returns false, with the reason in the optional failure string.
 */
#include "tools/demo/demo_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "client/settings/edi_config.h"
#include "client/settings/paths.h"
#include "keelbox/frame/password_key.h"
#include "keelbox/frame/settings.h"
#include "platform/registry/registry.h"
#include "platform/text/cp949.h"

namespace wbdemo {

namespace {

using namespace wardbank;

// Sets the reason only when the caller passed a string, and returns false so callers can return
// the call directly.
bool Fail(QString* failure, const QString& why) {
    if (failure) *failure = why;
    return false;
}

// A row of the demo group, the same household as in the first batch.
bool AddGroupRow(QSqlQuery& q, const char* bank, const char* account, int amount, int number,
                 const char* dong, const char* ho, const QString& name) {
    // These are the same columns as the Apt2 rows, but go into GroupAp2 with AptID fixed at 1. The
    // transfer date is tomorrow in local time.
    q.prepare(QStringLiteral(
        "INSERT INTO GroupAp2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, State, "
        "DataNo, Bigo, Kita, Dong, DongInt, Ho, HoInt, AptName, DanJi, NabBuName) VALUES (1, ?, "
        "?, date('now', 'localtime', '+1 day'), ?, 'Z', 1, ?, ?, ?, ?, ?, ?, ?, '푸른마을', "
        "'1단지', ?)"));
    // Values bind in placeholder order. The name fills Bigo, Kita and NabBuName, and 동 and 호 go in
    // both as text and as their integer values in DongInt and HoInt.
    for (const QVariant& v : QVariantList{bank, account, amount, number, name, name, dong,
                                          QString(dong).toInt(), ho, QString(ho).toInt(), name})
        q.addBindValue(v);
    return q.exec();
}

// Opens a named SQLite connection to the fresh copy and runs all inserts through one reused query.
bool FillTables(const QString& path, QString* failure) {
    const QString connection = QStringLiteral("wbdemo");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open()) return Fail(failure, db.lastError().text());
        QSqlQuery q(db);
        const char* statements[] = {
            "INSERT INTO UserCode (Name, APID, APIN, APOUT, APPASS, APBCODE, BankNoApt) VALUES "
            "('푸른마을아파트관리사무소', 'APT0001', 'AP400', 'AP300', '1234', 'NRB0000', "
            "'351-22-0012345')",
            "INSERT INTO Apt1 (AptID, GiganID, FileGubun, BankCode, MoBankNo, IcheDate, IcheEDate, "
            "SendDate, Pass, State, TotNo, TotMoney, Bigo) VALUES (1, 'APT0001', '11', '35', "
            "'351-22-0012345', date('now', 'localtime', '+1 day'), date('now', 'localtime', "
            "'+1 day'), date('now', 'localtime'), '1234', 1, 3, 425000, '12월 관리비 101동')",
            "INSERT INTO Apt1 (AptID, GiganID, FileGubun, BankCode, MoBankNo, IcheDate, IcheEDate, "
            "SendDate, Pass, State, TotNo, TotMoney, Bigo) VALUES (2, 'APT0001', '11', '35', "
            "'351-22-0012345', date('now', 'localtime', '+1 day'), date('now', 'localtime', "
            "'+1 day'), date('now', 'localtime'), '1234', 1, 2, 265000, '12월 관리비 102동')",
            // The households of 101동 kept as a group, from which next month's batch is copied.
            "INSERT INTO GroupAp1 (GroupName, AptID, GiganID, FileGubun, BankCode, MoBankNo, "
            "IcheDate, Pass, State, TotNo, TotMoney, Bigo) VALUES ('101동 관리비', 1, 'APT0001', "
            "'11', '35', '351-22-0012345', date('now', 'localtime', '+1 day'), '1234', 1, 3, "
            "425000, '매월 관리비')",
        };
        // ok && short-circuits, so after the first failed statement the rest are skipped, and
        // q.lastError still describes that failure.
        for (const char* sql : statements)
            ok = ok && q.exec(QString::fromUtf8(sql));
        // The layout of the household file: pairs by position, the seventh holding the
        // registration number and the eighth the account holder.
        q.prepare(QStringLiteral(
            "INSERT INTO APTCONV (Name, Len, DongS, DongN, HoS, HoN, NameS, NameN, BankCodeS, "
            "BankCodeN, BankNoS, BankNoN, IcheMoneyS, IcheMoneyN, IcheDateS, IcheDateN, NapbuNoS, "
            "NapbuNoN, BankNameS, BankNameN) VALUES (?, ?, 1, 4, 5, 4, 9, 10, 19, 2, 21, 16, 37, "
            "10, 47, 13, 60, 10, 0, 0)"));
        // The S/N pairs give a 1-based start and a length, and they match DemoHouseholdRecords: 동
        // at 1 for 4, the amount at 37 for 10. The last pair is 0, 0.
        q.addBindValue(DemoLayoutName());
        q.addBindValue(kDemoRecordLength);
        ok = ok && q.exec();
        struct Household {
            int batch;
            const char* bank;
            const char* account;
            const char* dong;
            const char* ho;
            const char* name;
            int amount;
        } households[] = {
            {1, "35", "351-00-000001", "101", "101", "김민준", 125000},
            {1, "35", "351-00-000002", "101", "102", "이서연", 150000},
            {1, "11", "123-45-678901", "101", "201", "박도윤", 150000},
            {2, "35", "351-00-000003", "102", "101", "최지우", 140000},
            {2, "35", "351-00-000004", "102", "102", "정하준", 125000},
        };
        // n counts across both batches, so DataNo runs from 1 to 5, and each group row reuses its
        // household's number.
        int n = 0;
        for (const Household& h : households) {
            q.prepare(QStringLiteral(
                "INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, State, "
                "DataNo, Bigo, Kita, Dong, DongInt, Ho, HoInt, AptName, DanJi, NabBuName) VALUES "
                "(?, ?, ?, date('now', 'localtime', '+1 day'), ?, 'Z', 1, ?, ?, ?, ?, ?, ?, ?, "
                "'푸른마을', '1단지', ?)"));
            for (const QVariant& v :
                 QVariantList{h.batch, h.bank, h.account, h.amount, ++n, QString::fromUtf8(h.name),
                              QString::fromUtf8(h.name), h.dong, QString(h.dong).toInt(), h.ho,
                              QString(h.ho).toInt(), QString::fromUtf8(h.name)})
                q.addBindValue(v);
            ok = ok && q.exec();
            // Only batch 1 (101동) is copied into the group, matching its totals: 125000 + 150000 +
            // 150000 = 425000 over three rows. Batch 2's Apt1 row gives 140000 + 125000 = 265000
            // over two.
            if (h.batch == 1) ok = ok && AddGroupRow(q, h.bank, h.account, h.amount, n, h.dong,
                                                     h.ho, QString::fromUtf8(h.name));
        }
        // Fail is called here only to set the reason. The result still comes from ok after the
        // connection has been removed.
        if (!ok) Fail(failure, q.lastError().text());
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Fixed-length records: 동 1-4, 호 5-8, 입주자명 9-18, 은행코드 19-20, 계좌번호 21-36,
// 이체금액 37-46 (zero-filled), 주민번호 47-59, 예금주명 60-69, a blank, CR LF.
QByteArray DemoHouseholdRecords() {
    struct Household {
        const char *dong, *ho, *resident, *bank, *account;
        int amount;
        const char *napbuNo, *holder;
    } households[] = {
        {"103", "101", "한가람", "11", "123-45-678902", 132000, "7501011000001", "한가람"},
        {"103", "102", "윤서진", "10", "301-23-456789", 98000, "8203152000002", "윤서진"},
        {"103", "201", "장민호", "12", "123456-78-90124", 145500, "6907231000003", "장민호"},
        {"103", "202", "오하늘", "13", "352-0123-4567-89", 87000, "9111042000004", "오지훈"},
        {"103", "301", "서도현", "14", "234567-89-012345", 156000, "7804121000005", "서도현"},
        {"103", "302", "임채원", "15", "345678-90-12345", 112300, "8509302000006", "임채원"},
    };
    // Fails the build if the table and kDemoHouseholds disagree on the count.
    static_assert(std::size(households) == kDemoHouseholds);
    // Text is converted to CP949 before padding, so widths count bytes, not characters. A
    // three-syllable Hangul name takes 6 bytes and gets 4 spaces in a 10-byte field, and a longer
    // value is cut to the width.
    auto field = [](const QString& text, int width) {
        return QByteArray::fromStdString(platform::text::ToCp949(text.toStdString()))
            .leftJustified(width, ' ', true);
    };
    QByteArray records;
    for (const Household& h : households) {
        // The fields add up to 4 + 4 + 10 + 2 + 16 + 10 + 13 + 10 = 69 bytes. The 16-byte account
        // "352-0123-4567-89" fills its field exactly.
        QByteArray record =
            field(QString::fromUtf8(h.dong), 4) + field(QString::fromUtf8(h.ho), 4) +
            field(QString::fromUtf8(h.resident), 10) + field(QString::fromUtf8(h.bank), 2) +
            field(QString::fromUtf8(h.account), 16) +
            QByteArray::number(h.amount).rightJustified(10, '0') +
            field(QString::fromUtf8(h.napbuNo), 13) + field(QString::fromUtf8(h.holder), 10);
        // leftJustified without truncation pads the record to kDemoRecordLength - 2 bytes, so CR
        // LF brings it to the full length; an over-long record is left as it is.
        records += record.leftJustified(kDemoRecordLength - 2, ' ') + "\r\n";
    }
    return records;
}

// The sample modem scripts, replaced every time like the program's own files.
bool InstallScripts(const QString& scriptDir, QString* failure) {
    if (!QDir().mkpath(scriptDir)) return Fail(failure, "cannot make " + scriptDir);
    // Iterates every file in the :/demo-scripts resource directory.
    QDirIterator scripts(QStringLiteral(":/demo-scripts"), QDir::Files);
    while (scripts.hasNext()) {
        QFile source(scripts.next());
        const QString target = QDir(scriptDir).filePath(scripts.fileName());
        // QFile::copy will not overwrite an existing file, so the old copy is removed first.
        QFile::remove(target);
        if (!source.copy(target)) return Fail(failure, "cannot write " + target);
        // Files copied out of Qt resources come out read-only, so the owner gets write access
        // back.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                     QFile::ReadOther);
    }
    return true;
}

}  // namespace

bool PrepareDemoFolder(const DemoSetup& setup, QString* failure) {
    QString folder = setup.programFolder;
    // A trailing slash is added so the paths below can be built by plain concatenation.
    if (!folder.endsWith(u'/')) folder += u'/';
    if (!QDir().mkpath(folder + "Data")) return Fail(failure, "cannot make " + folder + "Data");
    const QString database = folder + "Data/Wardbank.db";
    // Only a fresh copy is filled, so running again does not insert the sample rows twice.
    if (!QFile::exists(database)) {
        if (!QFile::copy(setup.database, database))
            return Fail(failure, "cannot copy " + setup.database);
        // The copy is made owner read-write so that SQLite can write into it even when the source
        // was read-only.
        QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        if (!FillTables(database, failure)) return false;
    }
    const QString households = folder + kDemoHouseholdFile;
    if (!QFile::exists(households)) {
        QFile file(households);
        const QByteArray records = DemoHouseholdRecords();
        // A short write is treated as a failure, the same as a failed open.
        if (!file.open(QIODevice::WriteOnly) || file.write(records) != records.size())
            return Fail(failure, "cannot write " + households);
    }

    // The configuration of this program folder, under the root its client computes.
    std::string error;
    auto store = platform::registry::Store::OpenDefault(&error);
    if (!store) return Fail(failure, QString::fromStdString(error));
    // The root is derived from the program file's path, so each program folder keeps settings of
    // its own.
    const QString root = RegistryRootFor(folder + kProgramFileName);
    Installation installation(*store, root, folder);
    // Fields not set below keep the values EnsureEdiConfig returned.
    TEdiConfig config = EnsureEdiConfig(installation);
    config.LoginID = setup.loginId;
    const std::string scrambled =
        keelbox::ScramblePassword(platform::text::ToCp949(setup.password.toStdString()));
    // The byte array is built from the pointer and the size, so zero bytes inside the scrambled
    // password are kept.
    config.Password = QByteArray(scrambled.data(), qsizetype(scrambled.size()));
    config.ResultCheck = false;  // the delivery list stays in the result folder
    config.Connect1 = config.Connect2 = DemoModemNetwork();
    config.Phone1 = QString::fromLatin1(kDemoFirstNumber);
    config.Phone2 = QString::fromLatin1(kDemoSecondNumber);
    if (!WriteEdiConfig(installation, config)) return Fail(failure, "cannot write the settings");
    // Scripts go to the ScriptDir of the settings just written.
    if (!InstallScripts(config.ScriptDir, failure)) return false;
    // Host settings point at the loopback address on setup.hostPort with a 30 timeout. The ||
    // chain stops at the first failed write, so later values are not attempted.
    auto comm = store->OpenKey(keelbox::SectionPath(root.toStdString(), keelbox::kComm), true);
    // Host settings point at the loopback address on setup.hostPort with a 30 timeout. The ||
    // chain stops at the first failed write, so later values are not attempted.
    if (!comm || !comm->WriteInteger("COM-TYPE", setup.comType) ||
        !comm->WriteInteger("HOST-NAME", 0) || !comm->WriteText("HOST-IP0", "127.0.0.1") ||
        !comm->WriteText("HOST-PORT0", std::to_string(setup.hostPort)) ||
        !comm->WriteText("HOST-TIMEOUT0", "30"))
        return Fail(failure, "cannot write the host settings");
    auto user = store->OpenKey(keelbox::SectionPath(root.toStdString(), keelbox::kUserInfo), true);
    if (!user || !user->WriteText("AppTypeCode", "NRA") || !user->WriteInteger("MESSAGECHECK", 1))
        return Fail(failure, "cannot write the user settings");
    return true;
}

}  // namespace wbdemo
