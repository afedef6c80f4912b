// The received batch and "UPREG.DAT" read over bytes in memory: the documents a batch holds,
// where each goes, and the changes of an update file, without any file.

#include <gtest/gtest.h>

#include "keelbox/receive/batch_reader.h"
#include "keelbox/receive/registry_update.h"
#include "tests/keelbox/receive/receive_fixture.h"

namespace keelbox::testing {
namespace {

using Step = BatchReader::Step;

struct Read {
    std::vector<Step> steps;
    std::vector<std::string> bodies;
    int count = 0;
};

Read ReadAll(std::string_view batch) {
    Read read;
    BatchReader reader(batch);
    for (;;) {
        Step step = reader.Next();
        read.steps.push_back(step);
        if (step != Step::Document) break;
        // A body is a view into the batch, never past its end.
        EXPECT_GE(reader.Body().data(), batch.data());
        EXPECT_LE(reader.Body().data() + reader.Body().size(), batch.data() + batch.size());
        read.bodies.emplace_back(reader.Body());
    }
    read.count = reader.Count();
    return read;
}

TEST(BatchReaderTest, DocumentsAndWhereTheReadStops) {
    const std::string a = PlainDoc("AP400", "one\r\n");
    const std::string b = PlainDoc("AP200", std::string("\0\n<<NEHEAD>>", 13));
    std::string longLine = BatchHead("BANK001", "AP400", 'N', 0);
    longLine.insert(51, 10 * 999 + 10, ' ');
    struct Case {
        std::string batch;
        std::vector<Step> steps;
        std::vector<std::string> bodies;
        int count;
    };
    const Case cases[] = {
        {"", {Step::End}, {}, 0},
        {a + b,
         {Step::Document, Step::Document, Step::End},
         {"one\r\n", b.substr(b.size() - 13)},
         2},
        {a + "garbage\r\n", {Step::Document, Step::BadHeader}, {"one\r\n"}, 1},
        {a + BatchHead("BANK001", "AP400", 'N', 6) + "short",
         {Step::Document, Step::BadSize},
         {"one\r\n"},
         2},
        // Compressed: the packed length is what follows; without the plain length it is broken.
        {BatchHead("BANK001", "AP400", 'C', 9, 2) + "zz", {Step::Document, Step::End}, {"zz"}, 1},
        {BatchHead("BANK001", "AP400", 'C', 9) + "zz", {Step::BadSize}, {}, 1},
        // A header line longer than any header can be is refused, not read as a body.
        {longLine + "x", {Step::BadHeader}, {}, 0},
    };
    for (const Case& c : cases) {
        Read read = ReadAll(c.batch);
        EXPECT_EQ(read.steps, c.steps) << c.batch.substr(0, 80);
        EXPECT_EQ(read.bodies, c.bodies) << c.batch.substr(0, 80);
        EXPECT_EQ(read.count, c.count) << c.batch.substr(0, 80);
    }
}

TEST(BatchReaderTest, TargetsOfDocuments) {
    struct Case {
        std::string sender, document;
        std::optional<DocumentTarget> target;
    };
    const Case cases[] = {
        {"BANK001", "AP400", DocumentTarget{true, "AP400"}},
        {"upgrade", "infor", DocumentTarget{false, "notice.inf"}},
        {"UPGRADE", "UP005", DocumentTarget{false, "UPREG.DAT"}},
        {"UPGRADE", "NEW1", DocumentTarget{false, "NEW1.UP"}},
        {"BANK001", "..", std::nullopt},
        {"BANK001", "a/b", std::nullopt},
        {"UPGRADE", "a\\b", std::nullopt},
        {"BANK001", "", std::nullopt},
    };
    for (const Case& c : cases) {
        BatchHeader header;
        header.sender = c.sender;
        header.documentName = c.document;
        std::optional<DocumentTarget> target = TargetOf(header);
        ASSERT_EQ(target.has_value(), c.target.has_value()) << c.document;
        if (!target) continue;
        EXPECT_EQ(target->ordinary, c.target->ordinary) << c.document;
        EXPECT_EQ(target->fileName, c.target->fileName) << c.document;
    }
}

TEST(RegistryUpdateBytesTest, ChangesOfAWholeFile) {
    const std::string tooLong = "S COMM/LONG=" + std::string(kMaxUpregLine, 'x');
    const std::string longest = "S COMM/MAX=" + std::string(kMaxUpregLine + 1 - 11, 'y');
    struct Case {
        std::string file;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {}},
        {"S A/ONE=1\r\nnot a change\r\nI A/TWO=2\r\nS A/THREE=3", {"ONE", "TWO", "THREE"}},
        // A line too long is skipped whole; its tail is no line of its own.
        {tooLong + "S A/TAIL=1\r\nS A/NEXT=2\r\n", {"NEXT"}},
        {tooLong, {}},
        {longest + "\nS A/NEXT=2\n", {"MAX", "NEXT"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        for (const RegistryChange& change : ParseRegistryUpdate(c.file))
            names.push_back(change.name);
        EXPECT_EQ(names, c.names) << c.file.substr(0, 40);
    }
}

}  // namespace
}  // namespace keelbox::testing
