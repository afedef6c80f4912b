// Two desks on one set of tables, each over its own connection: what one desk read and the other
// changed since is never written over, a batch one desk holds for its send is changed by no
// other, and a send and an edit racing each other never leave the document and the tables
// apart.

#include <gtest/gtest.h>

#include <QDateTime>
#include <barrier>
#include <memory>
#include <thread>

#include "client/edi/received_documents.h"
#include "client/edi/send_builder.h"
#include "client/edi/send_journal.h"
#include "client/transfer/batch_detail.h"
#include "client/transfer/batch_list.h"
#include "client/transfer/send_guard.h"
#include "tests/client/edi/edi_fixture.h"
#include "tests/support/test_store/test_store.h"

namespace wardbank {
namespace {

// The other desk: its own connection to the same tables, its own messages.
struct OtherDesk {
    TDM1 data;
    ScriptedMessages messages;
    platform::clock::FixedClock clock{{2026, 12, 12, 10, 0, 0, 0}};
    QStringList log;
    TransferContext Context() {
        return {data, messages, clock, [this](const QString& line, bool) { log << line; }};
    }
};

class DesksTest : public wbtest::EdiFixture {
protected:
    void SetUp() override {
        EdiFixture::SetUp();
        QString error;
        ASSERT_TRUE(wbtest::OpenStoreAt(other_.data, wbtest::StoreAddress(dm_), &error))
            << error.toStdString();
        batch_ = AddBatch(kStateReady, "2026-12-14", {{"11", 10000}, {"35", 20000}});
    }
    QString LastBoxOfOther() const {
        return other_.messages.boxes.empty() ? QString() : other_.messages.boxes.back().text;
    }
    // This desk changes the first row's amount through its own window logic.
    void ChangeAmountHere(qint64 amount) {
        BatchDetail here(Context(), batch_, 5000000);
        here.Open();
        here.Edit();
        here.SetPendingAmount(QString::number(amount));
        ASSERT_TRUE(here.Save());
    }
    qint64 FirstAmount() {
        return Scalar(QStringLiteral("SELECT IcheMoney FROM Apt2 WHERE AptID = %1 ORDER BY "
                                     "Apt2ID LIMIT 1")
                          .arg(batch_))
            .toLongLong();
    }

    OtherDesk other_;
    int batch_ = 0;
};

// Each change the other desk makes from what it read before this desk changed the batch.
TEST_F(DesksTest, WhatAnotherDeskChangedSinceItWasReadIsNeverWrittenOver) {
    // An amount: refused, the rows read again, this desk's amount kept.
    BatchDetail there(other_.Context(), batch_, 5000000);
    there.Open();
    ChangeAmountHere(15000);
    there.Edit();
    there.SetPendingAmount("99000");
    EXPECT_FALSE(there.Save());
    EXPECT_EQ(LastBoxOfOther(), ChangedElsewhereMessage());
    EXPECT_FALSE(there.Editing());
    EXPECT_EQ(there.Current()->IcheMoney, 15000);
    EXPECT_EQ(FirstAmount(), 15000);

    // A row deleted from an old reading.
    there.Open();
    ChangeAmountHere(16000);
    other_.messages.answers = {Answer::Yes};
    there.Delete();
    EXPECT_EQ(LastBoxOfOther(), ChangedElsewhereMessage());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM Apt2 WHERE AptID = %1").arg(batch_)).toInt(),
        2);

    // The header: this desk holds the batch; the other's header edit and hold are refused.
    BatchList list(other_.Context());
    list.Open();
    ASSERT_TRUE(list.SelectCurrentBatch(batch_));
    Exec(QStringLiteral("UPDATE Apt1 SET Bigo = '이 자리의 메모' WHERE AptID = %1").arg(batch_));
    list.Edit();
    list.SetPendingHeader(QDate(2026, 12, 20), QStringLiteral("다른 메모"));
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(LastBoxOfOther(), ChangedElsewhereMessage());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT Bigo FROM Apt1 WHERE AptID = %1").arg(batch_)),
              QStringLiteral("이 자리의 메모"));

    // Sent here meanwhile: holding it there must not put a sent batch back into play.
    list.Reload();
    Exec(QStringLiteral("UPDATE Apt1 SET State = 2 WHERE AptID = %1").arg(batch_));
    Exec(QStringLiteral("UPDATE Apt2 SET State = 2 WHERE AptID = %1").arg(batch_));
    other_.messages.answers = {Answer::Yes};
    list.ToggleHold(list.CurrentIndex());
    EXPECT_EQ(LastBoxOfOther(), ChangedElsewhereMessage());
    EXPECT_EQ(
        Column(QStringLiteral("SELECT DISTINCT State FROM Apt2 WHERE AptID = %1").arg(batch_)),
        QStringList{"2"});

    // Nor may it be deleted from the list read before it was sent.
    other_.messages.answers = {Answer::Yes, Answer::Yes};
    list.Reload();
    Exec(QStringLiteral("UPDATE Apt1 SET State = 3 WHERE AptID = %1").arg(batch_));
    list.Delete();
    EXPECT_EQ(LastBoxOfOther(), ChangedElsewhereMessage());
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT COUNT(*) FROM Apt1 WHERE AptID = %1").arg(batch_)).toInt(),
        1);
}

TEST_F(DesksTest, ABatchHeldForASendIsLeftOutAndUnchangedElsewhere) {
    const int second = AddBatch(kStateReady, "2026-12-14", {{"11", 5000}});
    SendJournal here(dm_, "kim@desk-1"), there(other_.data, "lee@desk-2");
    std::vector<SendJournal::THeldBatch> held;
    EXPECT_EQ(here.Claim({batch_}, QDateTime::currentDateTime(), &held, nullptr),
              std::vector<int>{batch_});

    // The other desk's send takes only what this desk does not hold, and says who has it.
    EXPECT_EQ(there.Claim({batch_, second}, QDateTime::currentDateTime(), &held, nullptr),
              std::vector<int>{second});
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].aptId, batch_);
    EXPECT_EQ(held[0].desk, "kim@desk-1");
    EXPECT_TRUE(HeldElsewhereMessage(batch_, held[0].desk).contains("kim@desk-1"));
    std::vector<TEdiInfo> lines;
    const TBuildResult built =
        BuildSendDocuments({other_.data,
                            send_,
                            QStringLiteral("APT0001"),
                            QDateTime::currentDateTime(),
                            [&lines](const TEdiInfo& i) { lines.push_back(i); },
                            {},
                            std::vector<int>{second}});
    EXPECT_EQ(built.batches, std::vector<int>{second});

    // Nothing of the held batch changes there: amounts, header, rows from a file.
    BatchDetail rows(other_.Context(), batch_, 5000000);
    rows.Open();
    rows.Edit();
    rows.SetPendingAmount("12345");
    EXPECT_FALSE(rows.Save());
    EXPECT_TRUE(LastBoxOfOther().contains("kim@desk-1")) << LastBoxOfOther().toStdString();
    BatchList list(other_.Context());
    list.Open();
    ASSERT_TRUE(list.SelectCurrentBatch(batch_));
    other_.messages.answers = {Answer::Yes};
    list.ToggleHold(list.CurrentIndex());
    EXPECT_TRUE(LastBoxOfOther().contains("kim@desk-1")) << LastBoxOfOther().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT State FROM Apt1 WHERE AptID = %1").arg(batch_)),
              kStateReady);
    EXPECT_EQ(FirstAmount(), 10000);

    // Given up, the batch is the other desk's to change again.
    here.Release({batch_});
    rows.Edit();
    rows.SetPendingAmount("12345");
    EXPECT_TRUE(rows.Save());
    EXPECT_EQ(FirstAmount(), 12345);
}

// One desk sends while the other edits an amount of the batch, at the same moment, 200 times:
// the edit either comes before the send takes the batch and is in the document, or it is
// refused; the document and the tables never disagree.
TEST_F(DesksTest, ASendAndAnEditRacingNeverLeaveTheDocumentAndTheTablesApart) {
    ASSERT_TRUE(SendJournal(dm_).Ready());
    const QString address = wbtest::StoreAddress(dm_);
    constexpr int kRounds = 200;
    std::barrier together(2);
    std::vector<qint64> sentAmount(kRounds), storedAmount(kRounds);
    std::vector<TChangeOutcome> edits(kRounds);
    // Each desk opens its connection in its own thread, as a connection belongs to one.
    auto send = [&] {
        TDM1 data;
        const bool open = wbtest::OpenStoreAt(data, address, nullptr);
        SendJournal journal(data, "kim@desk-1");
        for (int round = 0; round < kRounds; ++round) {
            together.arrive_and_wait();
            const auto claimed =
                open ? journal.Claim({batch_}, QDateTime::currentDateTime(), nullptr, nullptr)
                     : std::nullopt;
            qint64 amount = -1;
            if (claimed && !claimed->empty()) {
                const TBuildResult built =
                    BuildSendDocuments({data,
                                        send_,
                                        QStringLiteral("APT0001"),
                                        QDateTime::currentDateTime(),
                                        [&amount](const TEdiInfo& i) { amount = i.amount; },
                                        {},
                                        *claimed});
                if (built.outcome != TBuildOutcome::Built) amount = -2;
            }
            together.arrive_and_wait();  // the edit is over
            sentAmount[round] = amount;
            QSqlQuery q(data.Database());
            storedAmount[round] =
                q.exec(QStringLiteral("SELECT SUM(IcheMoney) FROM Apt2 WHERE AptID = %1")
                           .arg(batch_)) &&
                        q.next()
                    ? q.value(0).toLongLong()
                    : -3;
            q.finish();
            journal.Release({batch_});
            together.arrive_and_wait();  // the next round starts from a released batch
        }
    };
    auto edit = [&] {
        OtherDesk desk;
        const bool open = wbtest::OpenStoreAt(desk.data, address, nullptr);
        BatchDetail rows(desk.Context(), batch_, 5000000);
        for (int round = 0; round < kRounds; ++round) {
            if (open) {
                rows.Open();
                rows.Edit();
                rows.SetPendingAmount(QString::number(30000 + round));
            }
            together.arrive_and_wait();
            const std::size_t boxes = desk.messages.boxes.size();
            edits[round] = open && rows.Save() ? TChangeOutcome::Done
                           : desk.messages.boxes.size() > boxes &&
                                   desk.messages.boxes.back().text.contains("kim@desk-1")
                               ? TChangeOutcome::HeldElsewhere
                               : TChangeOutcome::Failed;
            together.arrive_and_wait();
            together.arrive_and_wait();
        }
    };
    std::thread sender(send), editor(edit);
    sender.join();
    editor.join();
    int done = 0, refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_GE(sentAmount[round], 0) << "round " << round;
        EXPECT_EQ(sentAmount[round], storedAmount[round]) << "round " << round;
        done += edits[round] == TChangeOutcome::Done;
        refused += edits[round] == TChangeOutcome::HeldElsewhere;
    }
    // On a server a desk waits for the other's row instead of failing; a shared SQLite file
    // may also answer "busy", which changes nothing either.
    if (OnServerEngine()) EXPECT_EQ(done + refused, kRounds);
    std::printf("edits stored %d, refused while held %d of %d\n", done, refused, kRounds);
}

// Both desks received the bank's same answer and apply it at the same moment, 200 times: it
// counts once, and the desk that came second says so instead of failing.
TEST_F(DesksTest, TheSameAnswerAppliedFromTwoDesksAtOnceCountsOnce) {
    ASSERT_TRUE(SendJournal(dm_).Ready());
    const QString address = wbtest::StoreAddress(dm_);
    constexpr int kRounds = 200;
    std::barrier together(3);  // the two desks and this thread, which lays out each round
    std::vector<char> failed[2] = {std::vector<char>(kRounds), std::vector<char>(kRounds)};
    auto desk = [&](int i) {
        TDM1 data;
        const bool open = wbtest::OpenStoreAt(data, address, nullptr);
        ScriptedMessages messages;
        const QString recv = folder_ + QStringLiteral("Recv%1/").arg(i);
        for (int round = 0; round < kRounds; ++round) {
            together.arrive_and_wait();  // the batch is sent and the answer waits at both
            const TReceiveResult result = open ? ProcessReceivedFiles({data,
                                                                       messages,
                                                                       recv,
                                                                       QDate(2026, 12, 14),
                                                                       [](const TEdiInfo&) {},
                                                                       nullptr,
                                                                       {},
                                                                       {}})
                                               : TReceiveResult{};
            failed[i][round] = !open || result.failed || QFile::exists(recv + "AP400");
            together.arrive_and_wait();
        }
    };
    std::thread first(desk, 0), second(desk, 1);
    for (int round = 0; round < kRounds; ++round) {
        const int aptId = 1000 + round;
        Exec(QStringLiteral("INSERT INTO Apt1 (AptID, GiganID, IcheDate, State, TotNo) VALUES "
                            "(%1, 'APT0001', '2026-12-13', 2, 2)")
                 .arg(aptId));
        AddRow(aptId, "101", "1203", 10000);
        AddRow(aptId, "101", "1204", 20000, "35");
        // The same bytes at both desks; each round's answer is its own document.
        const std::string answer =
            wbtest::Ap400Head("APT0001", "20261213", aptId) +
            wbtest::Ap400Row("푸른마을", "1단지", "101", "1203", "11", 10000, "Y", "0000") +
            wbtest::Ap400Row("푸른마을", "1단지", "101", "1204", "35", 20000, "N", "0001") +
            wbtest::Trailer();
        for (const char* recv : {"Recv0/", "Recv1/"}) {
            QDir().mkpath(folder_ + recv);
            QFile f(folder_ + recv + "AP400");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(answer.data(), qint64(answer.size()));
        }
        together.arrive_and_wait();
        together.arrive_and_wait();
    }
    first.join();
    second.join();
    for (int round = 0; round < kRounds; ++round)
        EXPECT_FALSE(failed[0][round] || failed[1][round]) << "round " << round;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ReceivedJournal").toInt(), kRounds);
    // Every batch counted its two rows once: one transferred, one refused.
    EXPECT_EQ(Column("SELECT DISTINCT E1TotNo||'/'||E1TotMon||'/'||E1SucNo||'/'||State FROM Apt1 "
                     "WHERE AptID >= 1000"),
              QStringList{"2/30000/1/3"});
}

}  // namespace
}  // namespace wardbank
