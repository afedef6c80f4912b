#pragma once
// A fresh folder of its own for each upgrade test, under the test's scratch folder.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace wbtest {

inline std::filesystem::path FreshFolder(const std::string& name) {
    const char* base = std::getenv("WB_TEST_SCRATCH");
    std::filesystem::path folder =
        std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string TestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

}  // namespace wbtest
