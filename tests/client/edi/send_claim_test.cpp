// Desks sharing one set of tables: a batch is claimed by the desk that sends it, another desk
// is refused with the holder named, and a desk starting up recovers only its own sends.

#include <gtest/gtest.h>

#include <QDateTime>
#include <barrier>
#include <thread>
#include <vector>

#include "client/edi/send_journal.h"
#include "tests/client/edi/edi_fixture.h"
#include "tests/support/test_store/test_store.h"

namespace wardbank {
namespace {

class SendClaimTest : public wbtest::EdiFixture {
protected:
    const QDateTime now_{QDate(2026, 12, 12), QTime(10, 0)};
};

TEST_F(SendClaimTest, ABatchGoesOutFromOneDeskOnly) {
    SendJournal first(dm_, "kim@desk-1"), second(dm_, "lee@desk-2");
    ASSERT_TRUE(first.Begin({1, 2}, "digest-1", now_, nullptr));

    QString error;
    EXPECT_FALSE(second.Begin({2, 3}, "digest-2", now_, &error));
    EXPECT_TRUE(error.contains("kim@desk-1") && error.contains(QStringLiteral("자료번호 2")))
        << error.toStdString();
    // Nothing of the refused send was kept: batch 3 is neither journalled nor claimed.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SendJournal WHERE AptID = 3").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SendClaim WHERE AptID = 3").toInt(), 0);

    // The second desk starting up leaves the first desk's send alone; the first recovers it.
    EXPECT_TRUE(second.RecoverInterrupted(now_).empty());
    EXPECT_EQ(first.RecoverInterrupted(now_), (std::vector<int>{1, 2}));

    // Settled, from any desk, the batch is free again.
    ASSERT_TRUE(second.Close({2}, TJournalState::NotDelivered, now_, &error))
        << error.toStdString();
    EXPECT_TRUE(second.Begin({2}, "digest-3", now_, &error)) << error.toStdString();
    ASSERT_TRUE(second.Close({2}, TJournalState::Sent, now_, &error));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SendClaim WHERE AptID = 2").toInt(), 0);
}

// Two desks, each over its own connection, begin sends of the same batch at the same moment,
// 200 times: each time exactly one of them has it.
TEST_F(SendClaimTest, TwoDesksRacingForABatchNeverBothSendIt) {
    ASSERT_TRUE(SendJournal(dm_).Ready());
    const QString address = wbtest::StoreAddress(dm_);
    constexpr int kRounds = 200;
    std::barrier together(2);
    std::vector<char> won[2] = {std::vector<char>(kRounds), std::vector<char>(kRounds)};
    auto desk = [&](int i) {
        TDM1 data;
        QString error;
        const bool open = wbtest::OpenStoreAt(data, address, &error);
        SendJournal journal(data, QStringLiteral("desk-%1").arg(i));
        for (int round = 0; round < kRounds; ++round) {
            together.arrive_and_wait();
            won[i][round] = open && journal.Begin({1000 + round}, "digest", now_, nullptr);
        }
    };
    std::thread first(desk, 0), second(desk, 1);
    first.join();
    second.join();
    for (int round = 0; round < kRounds; ++round)
        ASSERT_EQ(won[0][round] + won[1][round], 1) << "round " << round;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM SendJournal WHERE State = 'sending'").toInt(), kRounds);
}

}  // namespace
}  // namespace wardbank
