#pragma once
// A registry file of its own for each test, in the test's scratch folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace registry_test {

inline std::filesystem::path ScratchFolder() {
    const char* scratch = std::getenv("WB_TEST_SCRATCH");
    std::filesystem::path folder = scratch && *scratch
                                       ? std::filesystem::path(scratch)
                                       : std::filesystem::temp_directory_path() / "wb-registry";
    std::filesystem::create_directories(folder);
    return folder;
}

// A path named after the running test, with any file left there by an earlier run removed.
inline std::string FreshStoreFile() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name() + ".db";
    for (char& c : name)
        if (c == '/') c = '_';
    const std::filesystem::path file = ScratchFolder() / name;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file.string() + suffix);
    return file.string();
}

}  // namespace registry_test
