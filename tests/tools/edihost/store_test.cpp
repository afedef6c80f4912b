/*
 * Exercises the host's document store and the layers built on it. StoreTest gives each test a
 * fresh state directory named after the test, a Store whose clock reads the fixture's `now`, and a
 * HostContext pointing at that store and log, so a test dates later deliveries and fetches by
 * assigning `now` between calls. The tests cover mailbox filters by status, partner, name and
 * period; repeated fetches; an AP300 upload delivered to a bank that answers it; batches with and
 * without compression; the post kinds; result record offsets; and the users file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text/cp949.h"
#include "tests/tools/edihost/fixtures.h"
#include "tools/edihost/gzip.h"
#include "tools/edihost/post.h"
#include "tools/edihost/results.h"
#include "tools/edihost/session.h"

namespace edihost {
namespace {

namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
protected:
    fs::path state;
    // Assigning a new value here dates every later delivery and fetch.
    std::string now = "20240105093000";
    std::unique_ptr<Store> store;
    // Starts with an empty path and is replaced in SetUp once the state directory exists.
    Logger log{fs::path()};

    void SetUp() override {
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        state = fs::path(scratch ? scratch : "/tmp") / "store" /
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Cleared first so documents from an earlier run of the same test don't enter the mailbox
        // counts.
        fs::remove_all(state);
        fs::create_directories(state);
        // The lambda captures this, so each call reads `now` as it stands at that moment rather
        // than its value at construction.
        store = std::make_unique<Store>(state, [this] { return now; });
        ASSERT_TRUE(store->Init(nullptr));
        log = Logger(state / "log");
    }

    HostContext Host(CompressMode mode = CompressMode::None) {
        HostContext h;
        h.options.state = state;
        h.options.compress = mode;
        h.store = store.get();
        h.log = &log;
        return h;
    }

    StoredDocument Put(const std::string& to, const std::string& from, const std::string& doc,
                       const std::string& body) {
        // Every document put this way has form 'N' and the fifth argument false.
        auto d = store->Deliver(to, from, doc, 'N', false, body, nullptr);
        EXPECT_TRUE(d);
        return *d;
    }
};

TEST_F(StoreTest, FiltersByStatusPartnerNameAndPeriod) {
    // Delivered to lower-case "apt01", yet read below from the "APT01" mailbox along with the
    // second document.
    Put("apt01", "NRB0000", "AP400", "a");
    // The second document is two days later, from another partner with another name, and fetched,
    // so every filter field can tell the two apart.
    now = "20240107120000";
    const auto second = Put("APT01", "UPGRADE", "INFOR", "b");
    ASSERT_TRUE(store->MarkFetched(second, nullptr));

    // S1, empty status and S3 each pick one of the two documents, and S2 both; partner and name
    // match regardless of case; the period includes both ends, so a range that starts and ends at
    // 20240105093000 still catches the first document.
    struct Case {
        const char *status, *partner, *name, *time;
        std::size_t expected;
    } cases[] = {
        {"S1", "", "", "", 1},
        {"", "", "", "", 1},
        {"S3", "", "", "", 1},
        {"S2", "", "", "", 2},
        {"S2", "nrb0000", "", "", 1},
        {"S2", "", "infor", "", 1},
        {"S2", "", "", "20240105093000-20240105093000", 1},
        {"S2", "", "", "20240106000000-20240131000000", 1},
        {"S2", "", "", "20230101000000-20231231000000", 0},
    };
    for (const auto& c : cases) {
        auto f = MakeFilter(c.status, c.partner, c.name, c.time, nullptr);
        ASSERT_TRUE(f) << c.status << c.time;
        std::size_t n = 0;
        for (const auto& d : store->Mailbox("APT01"))
            n += Store::Matches(*f, d);
        EXPECT_EQ(n, c.expected) << c.status << " " << c.partner << " " << c.name << " " << c.time;
    }
    // Refused periods: too short, a wrong separator, and a non-digit in the start time.
    for (const char* bad_time :
         {"2024", "20240101000000_20240102000000", "2024010100000a-20240102000000"})
        EXPECT_FALSE(MakeFilter("S1", "", "", bad_time, nullptr)) << bad_time;
    // An unknown status and a partner id containing path characters are both refused.
    EXPECT_FALSE(MakeFilter("S9", "", "", "", nullptr));
    EXPECT_FALSE(MakeFilter("S1", "../X", "", "", nullptr));
}

TEST_F(StoreTest, FetchCountsAndLeavesNoTemporaryFiles) {
    const auto d = Put("APT01", "NRB0000", "AP400", "body");
    ASSERT_TRUE(store->MarkFetched(d, nullptr));
    now = "20240106000000";
    // The second fetch is a day later, so the stored fetch time shows which of the two fetches it
    // comes from.
    ASSERT_TRUE(store->MarkFetched(d, nullptr));
    const auto again = store->Find("APT01", d.id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fetch_count, 2u);
    EXPECT_EQ(again->fetched, "20240105093000");  // the first fetch stays
    EXPECT_EQ(store->Body(*again), "body");
    // Delivering and fetching must leave no file with ".tmp" in its name anywhere under the state
    // tree.
    for (const auto& e : fs::recursive_directory_iterator(state))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    // A document that is not wholly there (no meta yet) is not listed.
    std::ofstream(state / "mailbox" / "APT01" / "zzz.body") << "half";
    EXPECT_EQ(store->Mailbox("APT01").size(), 1u);
}

TEST_F(StoreTest, DeliveryRecordsRowsAndTheBankAnswersTransferRequests) {
    // One rule for account 22222222222 with "X 0012"; row 2 of the AP300 carries that number with
    // dashes.
    std::ofstream(state / "rules.txt") << "# rules\n22222222222 X 0012\n";
    const std::string ap300 = test::Ap300Head("G001", "20240110", "4") +
                              test::Ap300Row(1, "11111111111", "101", "1001", 50000) +
                              test::Ap300Row(2, "222-222-22222", "101", "1002", 70000) +
                              test::Ap300Tail(2, 120000);
    UploadedDocument doc;
    doc.header.document = "AP300";
    // NRB0000 is a user and NOBODY is not, giving one delivery and one refusal; the bank's answer
    // arrives in APT01's mailbox as AP400 from NRB0000.
    doc.header.receivers = {"NRB0000", "NOBODY"};
    doc.body = ap300;
    // The third word "bank" marks NRB0000 as the bank.
    Users users = ParseUsers("APT01 pw\nNRB0000 b bank\n");
    const auto host = Host();
    const auto outcome = DeliverDocuments(host, users, "APT01", {doc});
    EXPECT_EQ(outcome.delivered, 1);
    EXPECT_EQ(outcome.refused, 1);
    EXPECT_EQ(outcome.answered, 1);

    const auto mailbox = store->Mailbox("APT01");
    ASSERT_EQ(mailbox.size(), 1u);
    EXPECT_EQ(mailbox[0].document, "AP400");
    EXPECT_EQ(mailbox[0].sender, "NRB0000");

    auto all = MakeFilter("S2", "", "", "", nullptr);
    const std::string list = DeliveryList(*store, "APT01", *all);
    // One 90-byte record per receiver, so 180 for two; the receiver is at 20, the fetch time at
    // 42, the fetch count at 53 and the error text at 73.
    ASSERT_EQ(list.size(), 180u);
    // The bank took its copy at once; the unknown receiver failed with an error text.
    EXPECT_EQ(list.substr(20, 11), "NRB0000    ");
    EXPECT_EQ(list.substr(53, 9), "1        ");
    // The fetch time 20240105093000 loses its century and seconds: 2401050930.
    EXPECT_EQ(list.substr(42, 10), "2401050930");
    EXPECT_EQ(list.substr(90 + 20, 11), "NOBODY     ");
    EXPECT_EQ(list.substr(90 + 53, 9), "0        ");
    EXPECT_EQ(list.substr(90 + 42, 10), std::string(10, ' '));
    EXPECT_EQ(list.substr(90 + 73, 15), test::Pad(platform::text::ToCp949("수신자ID오류"), 15));
    const auto fresh = MakeFilter("S1", "", "", "", nullptr);
    // Status S1 leaves only one of the two records.
    EXPECT_EQ(DeliveryList(*store, "APT01", *fresh).size(), 90u);
}

TEST_F(StoreTest, BatchCarriesHeadersAndCompressesAsConfigured) {
    Put("APT01", "NRB0000", "AP400", "plain body");
    // Form 'B' with the flag true, unlike the first document.
    ASSERT_TRUE(store->Deliver("APT01", "APT02", "MEMO", 'B', true, "packed body", nullptr));
    const auto f = *MakeFilter("S1", "", "", "", nullptr);

    auto none = BuildBatch(*store, "APT01", f, CompressMode::None);
    auto docs = test::SplitBatch(none.bytes);
    ASSERT_EQ(docs.size(), 2u);
    // Uncompressed, the header gives the body length, 10 for "plain body".
    EXPECT_EQ(docs[0].header, test::Header('N', 10, "NRB0000", "AP400", {"APT01"}));
    EXPECT_EQ(docs[0].body, "plain body");
    EXPECT_EQ(docs[1].form(), 'B');

    // In Marked mode only the flagged document turns into form 'C'; its header keeps the length 11
    // of "packed body" at offset 12, and the body is gzip data.
    auto marked = BuildBatch(*store, "APT01", f, CompressMode::Marked);
    docs = test::SplitBatch(marked.bytes);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].form(), 'N');
    EXPECT_EQ(docs[1].form(), 'C');
    EXPECT_EQ(docs[1].header.substr(12, 10), "0000000011");
    EXPECT_EQ(GzipDecompress(docs[1].body, 100), "packed body");
}

TEST_F(StoreTest, PostKindsChooseSenderNameAndForm) {
    const fs::path file = state / "in.txt";
    std::ofstream(file) << "data";
    struct Case {
        PostKind kind;
        const char *docname, *from, *sender, *document;
        char form;
    } cases[] = {{PostKind::Ap200, "", "", "NRB0000", "AP200", 'N'},
                 {PostKind::Notice, "", "", "UPGRADE", "INFOR", 'N'},
                 {PostKind::Upgrade, "up999", "", "UPGRADE", "UP999", 'B'},
                 {PostKind::File, "DOC1", "apt02", "APT02", "DOC1", 'B'}};
    for (const auto& c : cases) {
        std::string error;
        // The fields in order: state, user, kind, input file, document name, sender, flag.
        auto d = PostDocument({state, "APT01", c.kind, file, c.docname, c.from, false}, &error);
        ASSERT_TRUE(d) << error;
        EXPECT_EQ(d->sender, c.sender);
        EXPECT_EQ(d->document, c.document);
        EXPECT_EQ(d->form, c.form);
    }
    // A Korean name given on the command line (UTF-8) is kept, and matched, in CP949.
    std::string error;
    auto korean = PostDocument({state, "APT01", PostKind::File, file, "자료", "", false}, &error);
    ASSERT_TRUE(korean) << error;
    EXPECT_EQ(korean->document, platform::text::ToCp949("자료"));
    const auto byName = MakeFilter("S1", "", platform::text::ToCp949("자료"), "", nullptr);
    ASSERT_TRUE(byName);
    EXPECT_TRUE(Store::Matches(*byName, *korean));
    // Refused: a File post with no name, a user id with a path in it, and an input file that does
    // not exist.
    EXPECT_FALSE(PostDocument({state, "APT01", PostKind::File, file, "", "", false}, &error));
    EXPECT_FALSE(PostDocument({state, "../x", PostKind::Notice, file, "", "", false}, &error));
    EXPECT_FALSE(
        PostDocument({state, "APT01", PostKind::Notice, state / "missing", "", "", false}, &error));
}

TEST(ResultRecords, FieldsSitAtTheirOffsets) {
    // Record 7 for an AP300 from NRB0000 in form 'B', sent and fetched at the given times, fetched
    // 12 times, 4096 bytes, with no error text.
    const std::string r = ResultRecord(
        7, {"AP300", "NRB0000", 'B', "20200730141500", "20200731080000", 12, 4096, ""});
    ASSERT_EQ(r.size(), kResultRecordSize);
    EXPECT_EQ(r.substr(0, 4), "007 ");
    EXPECT_EQ(r.substr(4, 7), "AP300  ");
    // Form 'B' shows as a CP949 label padded to 9 bytes.
    EXPECT_EQ(r.substr(11, 9), test::Pad(platform::text::ToCp949("이진"), 9));
    EXPECT_EQ(r.substr(20, 11), "NRB0000    ");
    // Times lose their century and seconds: 20200730141500 becomes 2007301415.
    EXPECT_EQ(r.substr(31, 10), "2007301415");
    EXPECT_EQ(r.substr(42, 10), "2007310800");
    // The count and the size are left-aligned and blank-padded.
    EXPECT_EQ(r.substr(53, 9), "12       ");
    EXPECT_EQ(r.substr(62, 11), "4096       ");
    EXPECT_EQ(r.substr(73, 15), std::string(15, ' '));
    // The record ends in CR LF at 88, so kResultRecordSize is 90.
    EXPECT_EQ(r.substr(88), "\r\n");
}

TEST(UsersFile, BankLineAndRefusedLines) {
    std::vector<std::string> problems;
    // The comment and the blank line are skipped; "bad/id", "APT02" with no password and "APT03"
    // with an extra word are the three problems; "BANK1 x bank" names the bank.
    const Users u = ParseUsers(
        "# users\napt01 pw\n\nBANK1 x bank\nbad/id pw\nAPT02\nAPT03 p extra\n", &problems);
    EXPECT_EQ(u.bank_id, "BANK1");
    ASSERT_TRUE(u.Find("APT01"));
    EXPECT_EQ(u.Find("APT01")->password, "pw");
    // Known ignores case and counts the bank; once BANK1 is the bank, NRB0000 is unknown.
    EXPECT_TRUE(u.Known("bank1"));
    EXPECT_FALSE(u.Known("NRB0000"));
    EXPECT_EQ(problems.size(), 3u);
    EXPECT_TRUE(ParseUsers("A p\n").Known("NRB0000"));  // the default bank

    // The file is CP949, as a host keeps it: a Korean password is taken byte for byte.
    const std::string password = platform::text::ToCp949("비번1");
    // The password is taken as the file's bytes, with no text conversion.
    const Users korean = ParseUsers("APT04 " + password + "\n");
    ASSERT_TRUE(korean.Find("APT04"));
    EXPECT_EQ(korean.Find("APT04")->password, password);
}

}  // namespace
}  // namespace edihost
