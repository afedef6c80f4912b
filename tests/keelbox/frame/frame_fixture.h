/*
 * Shared set-up for the frame tests: every test gets a freshly emptied scratch folder, byte-exact
 * file reads and writes, and a registry store whose Software key is deleted before the test
 * starts. Section opens or creates a root's section key, and the set helpers write text or
 * integers there, failing the test when a write fails. Cp turns UTF-8 into the CP949 bytes the
 * library expects.
 */
#pragma once
// Shared set-up of the frame tests: a registry of the test's own, a scratch folder and
// writers for the library's sections.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "keelbox/frame/settings.h"
#include "platform/registry/registry.h"
#include "platform/text/cp949.h"

namespace keelbox::testing {

inline std::filesystem::path ScratchFolder(const std::string& name) {
    const char* base = std::getenv("WB_TEST_SCRATCH");
    // WB_TEST_SCRATCH overrides the base folder, otherwise /tmp; any leftovers of an earlier run
    // are removed first.
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps \r\n as written, and trunc replaces any earlier content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string Cp(const std::string& utf8) {
    return platform::text::ToCp949(utf8);
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = platform::registry::Store::OpenDefault();
        ASSERT_TRUE(store_);
        (void)store_->DeleteKey("Software");  // every test starts from an empty registry
    }

    // The key is created when missing, so writers need no set-up of their own.
    platform::registry::Key Section(const std::string& root, std::string_view section) {
        auto key = store_->OpenKey(SectionPath(root, section), true);
        EXPECT_TRUE(key);
        return *key;
    }
    void SetText(const std::string& root, std::string_view section, std::string_view name,
                 std::string_view value) {
        ASSERT_TRUE(Section(root, section).WriteText(name, value));
    }
    void SetInteger(const std::string& root, std::string_view section, std::string_view name,
                    std::int64_t value) {
        ASSERT_TRUE(Section(root, section).WriteInteger(name, value));
    }

    std::unique_ptr<platform::registry::Store> store_;
};

}  // namespace keelbox::testing
