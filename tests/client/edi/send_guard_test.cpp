// A batch whose last send is open in the journal ("sending" or "unclear") is out of every
// hand's reach until it is resolved: hold, release, edit, delete, copy, row changes and imports
// are refused with the batch named, and resolving works from whatever state it is in.

#include "client/transfer/send_guard.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

#include "client/edi/send_journal.h"
#include "client/transfer/batch_detail.h"
#include "client/transfer/batch_list.h"
#include "tests/client/edi/edi_fixture.h"

namespace wardbank {
namespace {

class SendGuardTest : public wbtest::EdiFixture {
protected:
    // A ready batch that went out and whose send ended unclear.
    int UnclearBatch(int number) {
        const int id = AddBatch(number, "2026-12-13", {{"11", 1000}, {"12", 2000}});
        SendJournal journal(dm_);
        const QDateTime now(QDate(2026, 12, 12), QTime(10, 0));
        EXPECT_TRUE(journal.Begin({id}, "digest", now, nullptr));
        EXPECT_TRUE(journal.Close({id}, TJournalState::Unclear, now, nullptr));
        return id;
    }
    QString Snapshot() {
        return Column(
                   "SELECT AptID||':'||State||'/'||TotNo||'/'||IcheDate||'/'||COALESCE(Bigo,'') "
                   "FROM Apt1 ORDER BY AptID")
                   .join(' ') +
               " | " +
               Column("SELECT AptID||':'||State||'/'||IcheMoney FROM Apt2 ORDER BY Apt2ID")
                   .join(' ');
    }
};

TEST_F(SendGuardTest, EveryHandActionOnAnUnclearBatchIsRefused) {
    const int id = UnclearBatch(1);
    const QString before = Snapshot();
    const QString refusal = OpenSendRefusal({id});
    EXPECT_TRUE(refusal.contains(QStringLiteral("자료번호 1")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("resolve")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("두 번 출금되지 않도록")));
    const std::pair<const char*, std::function<void()>> actions[] = {
        {"hold",
         [&] {
             BatchList list(Context());
             list.Open();
             list.ToggleHold(0);
         }},
        {"edit",
         [&] {
             BatchList list(Context());
             list.Open();
             list.Edit();
             EXPECT_FALSE(list.Editing());
         }},
        {"delete",
         [&] {
             BatchList list(Context());
             list.Open();
             list.Delete();
         }},
        {"copy",
         [&] {
             BatchList list(Context());
             list.Open();
             list.Copy(false);
         }},
        {"amount",
         [&] {
             BatchDetail detail(Context(), id, 5000000);
             detail.Open();
             detail.Edit();
             EXPECT_FALSE(detail.Editing());
         }},
        {"selection amount",
         [&] {
             BatchDetail detail(Context(), id, 5000000);
             detail.Open();
             detail.SelectAll();
             detail.ChangeSelectionAmount();
         }},
        {"delete rows",
         [&] {
             BatchDetail detail(Context(), id, 5000000);
             detail.Open();
             detail.Delete();
         }},
        {"import",
         [&] {
             BatchDetail detail(Context(), id, 5000000);
             detail.Open();
             EXPECT_EQ(detail.Import({{}, folder_ + "none.txt"}, folder_).status,
                       TImportStatus::Refused);
         }},
    };
    for (const auto& [name, action] : actions) {
        SCOPED_TRACE(name);
        messages_.boxes.clear();
        messages_.answers = {Answer::Yes, Answer::Yes, Answer::Yes};
        messages_.entries = {QStringLiteral("9000")};
        action();
        EXPECT_EQ(messages_.Texts().back(), refusal);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(SendGuardTest, DeletingABatchThatWasSentKeepsItsJournal) {
    const int id = AddBatch(2, "2026-12-13", {{"11", 1000}});
    SendJournal journal(dm_);
    const QDateTime now(QDate(2026, 12, 12), QTime(10, 0));
    ASSERT_TRUE(journal.Begin({id}, "digest", now, nullptr));
    ASSERT_TRUE(journal.Close({id}, TJournalState::Sent, now, nullptr));
    BatchList list(Context());
    list.Open();
    messages_.answers = {Answer::Yes, Answer::Yes};
    list.Delete();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM Apt1").toInt(), 0);
    EXPECT_EQ(
        Column(
            QStringLiteral("SELECT State FROM SendJournal WHERE AptID = %1 ORDER BY Id").arg(id)),
        QStringList({"sending", "sent"}));
    EXPECT_GT(dm_.NextAptId(), id);
}

TEST_F(SendGuardTest, HeldResolvedAndReleasedCannotGoOutASecondTime) {
    // The old path to a second charge: hold the unclear batch, resolve it "delivered" (which
    // matched nothing while held), release it, send again. Holding is refused now, and a
    // resolve from any state leaves it sent.
    const int id = UnclearBatch(1);
    Exec("UPDATE Apt1 SET State = 0");  // held by an older version
    ASSERT_TRUE(SendJournal(dm_).Resolve(id, true, QDateTime::currentDateTime(), nullptr));
    EXPECT_EQ(Scalar("SELECT State FROM Apt1").toInt(), kStateSent);
    EXPECT_EQ(Column("SELECT State FROM Apt2"), QStringList({"2", "2"}));
    BatchList list(Context());
    list.Open();
    list.ToggleHold(0);  // a sent batch is neither held nor released
    EXPECT_EQ(Scalar("SELECT State FROM Apt1").toInt(), kStateSent);
}

TEST_F(SendGuardTest, ResolvingAGoneOrAnsweredBatchSaysWhatItIs) {
    const int gone = UnclearBatch(1);
    Exec("DELETE FROM Apt2");
    Exec("DELETE FROM Apt1");
    bool wasGone = false;
    QString error;
    ASSERT_TRUE(
        SendJournal(dm_).Resolve(gone, false, QDateTime::currentDateTime(), &error, &wasGone));
    EXPECT_TRUE(wasGone);
    EXPECT_TRUE(ResolvedNote(gone, false, true).contains(QStringLiteral("삭제")));
    EXPECT_TRUE(SendJournal(dm_).OpenBatches().empty());
    // The next batch never takes the number of a batch the journal knows.
    EXPECT_GT(dm_.NextAptId(), gone);

    const int answered = UnclearBatch(5);
    Exec("UPDATE Apt1 SET State = 3");
    EXPECT_FALSE(SendJournal(dm_).Resolve(answered, false, QDateTime::currentDateTime(), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("도착함"))) << error.toStdString();
    EXPECT_EQ(SendJournal(dm_).OpenBatches(), std::vector<int>{answered});
    ASSERT_TRUE(SendJournal(dm_).Resolve(answered, true, QDateTime::currentDateTime(), &error));
    EXPECT_EQ(Scalar("SELECT State FROM Apt1").toInt(), kStateReceived);
}

}  // namespace
}  // namespace wardbank
