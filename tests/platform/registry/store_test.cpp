/*
 * Tests the registry store: keys named by backslash paths that match without regard to case but
 * keep the case they were first written in, values of three kinds, deletion of whole subtrees,
 * refusal of overlong or broken names, and how Store::Open picks and prepares its file. The
 * RegistryStore fixture gives each test a fresh file named after that test, plus an open store.
 * Create opens a key with creation and reports the store's last error if that fails. Errors are
 * read through LastError right after the failing call, so each message check follows the call it
 * belongs to.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/platform/registry/scratch.h"

namespace {

using platform::registry::Key;
using platform::registry::Store;
using platform::registry::ValueKind;
using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

class RegistryStore : public testing::Test {
protected:
    void SetUp() override {
        file_ = registry_test::FreshStoreFile();
        std::string error;
        store_ = Store::Open(file_, &error);
        ASSERT_TRUE(store_) << error;
    }

    // The Key is returned by value, and the tests keep using it as a handle after the optional
    // that held it is gone.
    Key Create(std::string_view path) {
        auto key = store_->OpenKey(path, true);
        EXPECT_TRUE(key) << store_->LastError();
        return *key;
    }

    std::string file_;
    std::unique_ptr<Store> store_;
};

TEST_F(RegistryStore, KeysMatchWithoutCaseAndKeepTheirFirstCase) {
    Key made = Create("Software\\Riv32.x\\Keelbox\\USERINFO");
    EXPECT_EQ(made.Path(), "Software\\Riv32.x\\Keelbox\\USERINFO");

    // A lookup spelled in another case finds the key, and Path still gives the spelling from when
    // the key was first made.
    auto found = store_->OpenKey("SOFTWARE\\riv32.X\\keelbox\\userinfo", false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Path(), "Software\\Riv32.x\\Keelbox\\USERINFO");

    // Opening under another case with create makes nothing new.
    Create("software\\RIV32.X\\KEELBOX\\UserInfo");
    // Software still has a single subkey, so creating under another case reused the existing keys
    // at every level.
    EXPECT_EQ(Create("Software").SubKeyNames(), Names{"Riv32.x"});
    EXPECT_EQ(Create("Software\\Riv32.x\\Keelbox").SubKeyNames(), Names{"USERINFO"});

    ASSERT_TRUE(made.WriteText("AppTypeCode", "NRA"));
    // A value written through one handle is read through a second handle to the same key, using a
    // name in another case.
    EXPECT_EQ(found->ReadText("apptypecode"), "NRA");
}

TEST_F(RegistryStore, ValuesMatchWithoutCaseAndKeepTheirFirstName) {
    Key key = Create("Software\\Test");
    ASSERT_TRUE(key.WriteText("HOST-IP", "10.0.0.1"));
    // The second write replaces the value but not its name, which stays "HOST-IP".
    ASSERT_TRUE(key.WriteText("host-ip", "10.0.0.2"));
    EXPECT_EQ(key.ValueNames(), Names{"HOST-IP"});
    EXPECT_EQ(key.ReadText("Host-Ip"), "10.0.0.2");

    // Korean has no case: two different syllables stay two values.
    ASSERT_TRUE(key.WriteText("이름", "a"));
    // Only case is ignored, so these names, which differ in other bytes, are not merged.
    ASSERT_TRUE(key.WriteText("이룸", "b"));
    EXPECT_EQ(key.ReadText("이름"), "a");
    EXPECT_EQ(key.ReadText("이룸"), "b");
}

TEST_F(RegistryStore, ValuesRoundTripEveryKind) {
    Key key = Create("Software\\Values");
    Bytes all_bytes;
    for (int i = 0; i < 256; ++i)
        all_bytes.push_back(static_cast<std::uint8_t>(i));
    // The explicit length of 3 keeps the zero byte, which checks that text is not cut at its first
    // zero.
    const std::string with_zero("a\0b", 3);

    struct TextCase {
        const char* name;
        std::string value;
    };
    for (const TextCase& c : {TextCase{"empty", ""}, TextCase{"korean", "누리은행 아파트뱅킹"},
                              TextCase{"zero byte", with_zero}, TextCase{"lines", "a\r\nb"}}) {
        ASSERT_TRUE(key.WriteText(c.name, c.value)) << c.name;
        EXPECT_EQ(key.ReadText(c.name), c.value) << c.name;
        EXPECT_EQ(key.KindOf(c.name), ValueKind::Text) << c.name;
    }
    // Both ends of the 64-bit range read back unchanged.
    for (std::int64_t v :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{5001},
          std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        ASSERT_TRUE(key.WriteInteger("number", v));
        EXPECT_EQ(key.ReadInteger("number"), v);
    }
    // An empty blob must read back as a present, empty vector rather than as no value.
    for (const Bytes& v : {Bytes{}, Bytes{0}, all_bytes}) {
        ASSERT_TRUE(key.WriteBinary("blob", v));
        auto read = key.ReadBinary("blob");
        ASSERT_TRUE(read) << "size " << v.size();
        EXPECT_EQ(*read, v);
        EXPECT_EQ(key.KindOf("blob"), ValueKind::Binary);
    }

    // Everything is still there through a second connection to the same file.
    auto again = Store::Open(file_);
    ASSERT_TRUE(again);
    auto reopened = again->OpenKey("software\\values", false);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->ReadText("korean"), "누리은행 아파트뱅킹");
    EXPECT_EQ(reopened->ReadBinary("blob"), all_bytes);
    // Binary values are looked up without regard to case as well.
    EXPECT_EQ(reopened->ReadBinary("BLOB")->size(), 256u);
}

TEST_F(RegistryStore, ReadingAnotherKindGivesNothing) {
    Key key = Create("Software\\Kinds");
    ASSERT_TRUE(key.WriteText("text", "12"));
    ASSERT_TRUE(key.WriteInteger("integer", 12));
    ASSERT_TRUE(key.WriteBinary("binary", Bytes{0x31, 0x32}));

    // Text holding "12" is never converted; reading any value as another kind gives nothing, and
    // the error names the kind that is actually stored.
    EXPECT_FALSE(key.ReadInteger("text"));
    EXPECT_NE(key.LastError().find("is text, not an integer"), std::string::npos)
        << key.LastError();
    EXPECT_FALSE(key.ReadBinary("text"));
    EXPECT_FALSE(key.ReadText("integer"));
    EXPECT_FALSE(key.ReadBinary("integer"));
    EXPECT_FALSE(key.ReadText("binary"));
    EXPECT_FALSE(key.ReadInteger("binary"));
    // For a missing value, KindOf and HasValue both give nothing, and the error quotes the missing
    // name.
    EXPECT_FALSE(key.KindOf("missing"));
    EXPECT_FALSE(key.HasValue("missing"));
    EXPECT_NE(key.LastError().find("has no value \"missing\""), std::string::npos);

    // Writing another kind replaces the value and its kind.
    ASSERT_TRUE(key.WriteInteger("TEXT", 7));
    EXPECT_EQ(key.KindOf("text"), ValueKind::Integer);
    EXPECT_FALSE(key.ReadText("text"));
    EXPECT_EQ(key.ReadInteger("text"), 7);
    // The name keeps its first spelling "text" after the rewrite through "TEXT".
    EXPECT_EQ(key.ValueNames(), (Names{"binary", "integer", "text"}));
}

TEST_F(RegistryStore, NamesAreListedInOneOrderWithoutRegardToCase) {
    Key key = Create("Software\\Order");
    const Names written = {"b", "C", "가", "a", "B2", "_x", "Z1", "z0"};
    for (const auto& name : written) {
        Create("Software\\Order\\" + name);
        ASSERT_TRUE(key.WriteInteger(name, 1));
    }
    // Names are ordered as if folded to lower case and then compared by byte: "_" (95) comes
    // before "a" (97), "B2" sorts between "b" and "C", "z0" comes before "Z1", and the non-ASCII
    // name sorts last.
    const Names expected = {"_x", "a", "b", "B2", "C", "z0", "Z1", "가"};
    EXPECT_EQ(key.SubKeyNames(), expected);
    EXPECT_EQ(key.ValueNames(), expected);
    // Repeated listings come back in the same order.
    EXPECT_EQ(key.SubKeyNames(), key.SubKeyNames());
}

TEST_F(RegistryStore, EmptyPathPartsAreIgnoredAndTheRootAlwaysExists) {
    EXPECT_EQ(Create("\\\\Software\\\\Empty\\").Path(), "Software\\Empty");
    EXPECT_TRUE(store_->KeyExists("Software\\Empty"));
    // The root is the empty path; it exists without being created, and a single backslash names it
    // too.
    auto root = store_->OpenKey("", false);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Path(), "");
    EXPECT_EQ(root->SubKeyNames(), Names{"Software"});
    EXPECT_TRUE(store_->KeyExists("\\"));
    // The root cannot be deleted however it is spelled, and the failed deletes leave its subtree
    // in place.
    EXPECT_FALSE(store_->DeleteKey(""));
    EXPECT_FALSE(store_->DeleteKey("\\\\"));
    EXPECT_TRUE(store_->KeyExists("Software\\Empty"));
}

TEST_F(RegistryStore, OpeningAMissingKeyWithoutCreateMakesNothing) {
    Create("Software");
    for (const char* path : {"Missing", "Software\\Missing", "Software\\Missing\\Deeper"}) {
        EXPECT_FALSE(store_->OpenKey(path, false)) << path;
        EXPECT_NE(store_->LastError().find("does not exist"), std::string::npos) << path;
        EXPECT_FALSE(store_->KeyExists(path)) << path;
    }
    // Even the deepest of the failed opens created nothing along the way.
    EXPECT_EQ(store_->OpenKey("", false)->SubKeyNames(), Names{"Software"});
    EXPECT_TRUE(store_->OpenKey("Software", false)->SubKeyNames().empty());
}

TEST_F(RegistryStore, DeleteKeyRemovesTheWholeSubtreeOnly) {
    ASSERT_TRUE(Create("A\\B").WriteText("v", "b"));
    ASSERT_TRUE(Create("A\\B\\C\\D").WriteInteger("v", 4));
    ASSERT_TRUE(Create("A\\B2").WriteText("v", "b2"));
    ASSERT_TRUE(Create("A").WriteText("v", "a"));

    // Deleting with the path in lower case removes B and everything under it; B2 shares the letter
    // B but is a sibling, so it survives, along with A's own value.
    EXPECT_TRUE(store_->DeleteKey("a\\b"));
    for (const char* gone : {"A\\B", "A\\B\\C", "A\\B\\C\\D"})
        EXPECT_FALSE(store_->KeyExists(gone)) << gone;
    EXPECT_EQ(store_->OpenKey("A", false)->SubKeyNames(), Names{"B2"});
    EXPECT_EQ(store_->OpenKey("A", false)->ReadText("v"), "a");
    EXPECT_EQ(store_->OpenKey("A\\B2", false)->ReadText("v"), "b2");

    // A second delete of the same key fails with "does not exist".
    EXPECT_FALSE(store_->DeleteKey("A\\B"));
    EXPECT_NE(store_->LastError().find("does not exist"), std::string::npos);

    // Made again, the key starts empty: nothing of the old subtree comes back.
    Key again = Create("A\\B\\C\\D");
    EXPECT_TRUE(again.ValueNames().empty());
    // Recreated keys have no values, so deletion removed the values themselves rather than only
    // the keys.
    EXPECT_TRUE(Create("A\\B").ValueNames().empty());
}

TEST_F(RegistryStore, AKeyDeletedMeanwhileFailsCleanly) {
    Key key = Create("Software\\Gone\\Sub");
    ASSERT_TRUE(key.WriteText("v", "x"));
    ASSERT_TRUE(store_->DeleteKey("Software\\Gone"));

    // Every call on a handle whose key is gone fails and reports "was deleted", while the listing
    // calls return empty.
    EXPECT_FALSE(key.ReadText("v"));
    EXPECT_NE(key.LastError().find("was deleted"), std::string::npos) << key.LastError();
    EXPECT_FALSE(key.KindOf("v"));
    EXPECT_FALSE(key.WriteText("v", "y"));
    EXPECT_NE(key.LastError().find("was deleted"), std::string::npos) << key.LastError();
    EXPECT_FALSE(key.WriteInteger("n", 1));
    EXPECT_FALSE(key.WriteBinary("b", Bytes{1}));
    EXPECT_FALSE(key.AddInteger("n", 1));
    EXPECT_FALSE(key.DeleteValue("v"));
    EXPECT_TRUE(key.ValueNames().empty());
    EXPECT_TRUE(key.SubKeyNames().empty());

    // A key made again under the same path is a different key: the stale handle must not
    // write into it.
    Key fresh = Create("Software\\Gone\\Sub");
    // The handle belongs to the key it was opened for and not to its path, so a key made again at
    // the same path stays out of its reach.
    EXPECT_FALSE(key.WriteText("v", "stale"));
    EXPECT_FALSE(fresh.HasValue("v"));

    // A handle to the key deleted through another connection fails the same way.
    auto other = Store::Open(file_);
    ASSERT_TRUE(other);
    // A delete made through another connection, spelled in another case, is also seen by handles
    // of the first connection.
    ASSERT_TRUE(other->DeleteKey("software\\gone"));
    EXPECT_FALSE(fresh.WriteText("v", "y"));
    EXPECT_FALSE(store_->KeyExists("Software\\Gone"));
}

TEST_F(RegistryStore, DeleteValueAndAddInteger) {
    Key key = Create("Software\\Counters");
    ASSERT_TRUE(key.WriteText("Note", "x"));
    // DeleteValue matches regardless of case; deleting the value a second time fails.
    EXPECT_TRUE(key.DeleteValue("NOTE"));
    EXPECT_FALSE(key.HasValue("note"));
    EXPECT_FALSE(key.DeleteValue("note"));

    // A missing value starts from 0: 0 + 5 = 5, then 5 + (-7) = -2, and the name keeps its first
    // spelling "Count".
    EXPECT_EQ(key.AddInteger("Count", 5), 5);
    EXPECT_EQ(key.AddInteger("count", -7), -2);
    EXPECT_EQ(key.ReadInteger("COUNT"), -2);
    EXPECT_EQ(key.ValueNames(), Names{"Count"});

    ASSERT_TRUE(key.WriteText("Word", "12"));
    // Adding to a text value fails and leaves the text as it was.
    EXPECT_FALSE(key.AddInteger("Word", 1));
    EXPECT_EQ(key.ReadText("Word"), "12");

    const auto max = std::numeric_limits<std::int64_t>::max();
    ASSERT_TRUE(key.WriteInteger("Big", max - 1));
    // (max - 1) + 1 reaches max exactly; one more would overflow, so that add fails with "does not
    // fit" and the stored value stays at max.
    EXPECT_EQ(key.AddInteger("Big", 1), max);
    EXPECT_FALSE(key.AddInteger("Big", 1));
    EXPECT_NE(key.LastError().find("does not fit"), std::string::npos);
    EXPECT_EQ(key.ReadInteger("Big"), max);
}

TEST_F(RegistryStore, OverlongAndBrokenNamesAreRefused) {
    const std::string longest(255, 'k');
    // A key name part may be 255 bytes but not 256; a zero byte inside the path is refused as
    // well.
    EXPECT_TRUE(store_->OpenKey("Software\\" + longest, true));
    EXPECT_FALSE(store_->OpenKey("Software\\" + longest + "k", true));
    EXPECT_NE(store_->LastError().find("longer than 255"), std::string::npos);
    EXPECT_FALSE(store_->OpenKey(std::string("Soft\0ware", 9), true));

    std::string deep;
    for (int i = 0; i < 513; ++i)
        deep += "d\\";
    // A path 513 parts deep is refused, and the check after it shows that none of its parts were
    // created.
    EXPECT_FALSE(store_->OpenKey(deep, true));
    EXPECT_EQ(store_->OpenKey("", false)->SubKeyNames(), Names{"Software"});

    Key key = Create("Software");
    EXPECT_FALSE(key.WriteText(std::string("a\0b", 3), "x"));
    // Value names may be 16383 bytes but not 16384, and a zero byte inside a value name is
    // refused.
    EXPECT_FALSE(key.WriteText(std::string(16384, 'v'), "x"));
    EXPECT_TRUE(key.WriteText(std::string(16383, 'v'), "x"));
    // The default value has the empty name.
    EXPECT_TRUE(key.WriteText("", "default"));
    EXPECT_EQ(key.ReadText(""), "default");
}

TEST(RegistryOpen, RefusesWhatIsNotAStore) {
    const std::string not_db = registry_test::FreshStoreFile();
    std::ofstream(not_db) << "this is no registry file, but it is long enough to be read as one";
    std::string error;
    // A file holding plain text is not accepted as a store, and the error names its path.
    EXPECT_FALSE(Store::Open(not_db, &error));
    EXPECT_NE(error.find(not_db), std::string::npos) << error;

    // A folder cannot be made below a plain file.
    error.clear();
    // The file's folder would have to sit below a plain file, so Open fails while making folders.
    EXPECT_FALSE(Store::Open(not_db + "/sub/registry.db", &error));
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;

    EXPECT_FALSE(Store::Open("", &error));
}

TEST(RegistryOpen, ANameLikeAUriIsAPlainFile) {
    const auto folder = registry_test::ScratchFolder();
    // The name looks like a URI, but Open treats it as a relative file name: the store can be
    // written, and a file with exactly that name appears in the current folder.
    const auto plain = folder / "file:registry.db?mode=ro";
    std::filesystem::remove(plain);
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder);
    auto store = Store::Open("file:registry.db?mode=ro");
    const bool written = store && store->OpenKey("x", true).has_value();
    // The previous current folder is restored before any check, so a failing check does not leave
    // the change in place for the tests that follow.
    std::filesystem::current_path(previous);
    EXPECT_TRUE(written);
    EXPECT_TRUE(std::filesystem::exists(plain));
}

TEST(RegistryOpen, MakesMissingFoldersOfTheFile) {
    const std::string base = registry_test::FreshStoreFile() + ".folder";
    std::filesystem::remove_all(base);
    const std::string file = base + "/a/b/registry.db";
    // Both missing folders, a and b, are made before the file is created.
    auto store = Store::Open(file);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->OpenKey("x", true));
    EXPECT_TRUE(std::filesystem::exists(file));
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is saved before any change, and a null value unsets the variable; name_ is
    // kept as a pointer, so the name must outlive the object.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RegistryOpen, DefaultPathFollowsTheEnvironment) {
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // The registry variable is used as given unless it is empty; otherwise an absolute
    // XDG_CONFIG_HOME is joined with a fixed tail, and an empty or relative one falls back to HOME
    // plus ".config" and the same tail.
    const Case cases[] = {
        {"/tmp/own.db", "/cfg", "/home/u", "/tmp/own.db"},
        {nullptr, "/cfg", "/home/u", "/cfg/wardbank/registry.db"},
        {"", "/cfg", "/home/u", "/cfg/wardbank/registry.db"},
        {nullptr, "", "/home/u", "/home/u/.config/wardbank/registry.db"},
        {nullptr, "relative/cfg", "/home/u", "/home/u/.config/wardbank/registry.db"},
    };
    for (const Case& c : cases) {
        // The three objects restore their variables at the end of each pass, before the next case
        // sets them again.
        ScopedEnv registry("WARDBANK_REGISTRY", c.registry);
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(Store::DefaultPath(), c.expected);
    }
}

// A store in memory works like a file store for one holder and leaves nothing behind; two
// of them share nothing.
TEST(RegistryInMemory, HoldsValuesForItsOwnLifeOnly) {
    std::string error;
    auto first = Store::OpenInMemory(&error);
    auto second = Store::OpenInMemory(&error);
    ASSERT_TRUE(first && second) << error;
    auto key = first->OpenKey("Software\\Riv32.x\\KEELBOX\\USERINFO", true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->WriteText("SendDir", "/office/Send"));
    ASSERT_TRUE(key->WriteInteger("DeleteCheck", 1));
    auto again = first->OpenKey("software\\riv32.X\\keelbox\\userinfo", false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ReadText("senddir"), std::optional<std::string>("/office/Send"));
    EXPECT_EQ(again->ReadInteger("DELETECHECK"), std::optional<std::int64_t>(1));
    // Keys written to the first in-memory store are not visible in the second.
    EXPECT_FALSE(second->KeyExists("Software\\Riv32.x"));
    // No file named ":memory:" is left in the current folder.
    EXPECT_FALSE(std::filesystem::exists(":memory:"));
}

}  // namespace
