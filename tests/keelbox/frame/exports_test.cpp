// The staged libkeelbox.so, loaded by name as the client loads it.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "keelbox/frame/settings.h"
#include "platform/registry/registry.h"
#include "platform/text/cp949.h"

namespace {

using GetRegInfoFn = int (*)(const char*, char*);

// Suite that loads the staged library once by path, after emptying the registry, and shares the
// handle with every test; it is never closed.
class ExportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Every run starts from an empty registry of its own.
        (void)platform::registry::Store::OpenDefault()->DeleteKey("Software");
        // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here rather than
        // at a later call, and RTLD_LOCAL keeps its symbols out of later lookups.
        handle_ = dlopen(WB_PROGRAM_DIR "/libkeelbox.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    // Opens the section key under the root, creating it if needed, and writes an integer value.
    void Set(const std::string& root, std::string_view section, std::string_view name,
             std::int64_t value) {
        auto store = platform::registry::Store::OpenDefault();
        auto key = store->OpenKey(keelbox::SectionPath(root, section), true);
        ASSERT_TRUE(key && key->WriteInteger(name, value));
    }
    void SetText(const std::string& root, std::string_view section, std::string_view name,
                 std::string_view value) {
        auto store = platform::registry::Store::OpenDefault();
        auto key = store->OpenKey(keelbox::SectionPath(root, section), true);
        ASSERT_TRUE(key && key->WriteText(name, value));
    }
    static void* handle_;
};
void* ExportsTest::handle_ = nullptr;

// GetRegInfo fills out with the login id, the link kind and the version joined by semicolons,
// returning 1 before the PPP and COM-TYPE values are set and 100 after.
TEST_F(ExportsTest, GetRegInfoThroughTheLibrary) {
    auto getRegInfo = reinterpret_cast<GetRegInfoFn>(dlsym(handle_, "GetRegInfo"));
    ASSERT_NE(getRegInfo, nullptr);
    SetText("LibRoot", keelbox::kUserInfo, "LOGINID", "kb00001");
    char out[64];
    // Filling the buffer with x first makes an unterminated or short write show up in the compared
    // string.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(getRegInfo("LibRoot", out), 1);
    EXPECT_EQ(std::string(out), platform::text::ToCp949("kb00001;모뎀;V2.1.1.5,2115"));

    Set("LibRoot", keelbox::kUserInfo, "PPP_ENABLE", 1);
    Set("LibRoot", keelbox::kComm, "COM-TYPE", 0);
    EXPECT_EQ(getRegInfo("LibRoot", out), 100);
    EXPECT_EQ(std::string(out), platform::text::ToCp949("kb00001;인터넷;V2.1.1.5,2115"));

    // The loaded library keeps its first root.
    SetText("Other", keelbox::kUserInfo, "LOGINID", "other01");
    // Asking with the root Other still reads kb00001, because the loaded library keeps the root of
    // its first call.
    EXPECT_EQ(getRegInfo("Other", out), 100);
    EXPECT_EQ(std::string(out).substr(0, 8), "kb00001;");
}

TEST_F(ExportsTest, OperationsAreExportedByNameAndInternalsStayHidden) {
    for (const char* name :
         {"Send", "Receive", "SendReceive", "ReReceive", "ReReceiveEx", "ResultReceiveNoDlg",
          "GetResultReceiveNoDlg", "ResultReceive", "GetResultReceive", "Login_NoneVisual",
          "GetRegInfo", "RegistryUpdate", "Upgrade"})
        EXPECT_NE(dlsym(handle_, name), nullptr) << name;
    // The mangled name of keelbox::TheLibrary() must not resolve, so internal symbols are not
    // exported.
    EXPECT_EQ(dlsym(handle_, "_ZN7keelbox10TheLibraryEv"), nullptr);
}

}  // namespace
