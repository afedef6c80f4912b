#pragma once
// A fresh working folder per test, made the current folder because the callers pass bare
// names, and small file helpers. Oracles decompress with zlib's own gz reader and the gzip
// command, never with the code under test.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace keelbox::crunch::testing {

namespace fs = std::filesystem;

class CrunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        const fs::path base = scratch ? fs::path(scratch) : fs::temp_directory_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = base / (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override { fs::current_path(previous_); }

    static void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the working folder, so a test sees leftovers such as temporary files.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // zlib's own gz reader, which also reads every member of a multi-member file.
    static std::string GunzipWithZlib(const fs::path& path) {
        gzFile gz = gzopen(path.c_str(), "rb");
        if (gz == nullptr) return "<cannot open>";
        std::string out;
        char block[65536];
        int got;
        while ((got = gzread(gz, block, sizeof block)) > 0)
            out.append(block, std::size_t(got));
        const bool ok = got == 0;
        gzclose(gz);
        return ok ? out : "<read error>";
    }
    // zlib's own gz writer, one member per call.
    static std::string GzipWithZlib(const std::string& data) {
        const fs::path temp = fs::current_path() / "oracle.tmp.gz";
        gzFile gz = gzopen(temp.c_str(), "wb");
        if (!data.empty()) gzwrite(gz, data.data(), unsigned(data.size()));
        gzclose(gz);
        std::string out = Read(temp);
        fs::remove(temp);
        return out;
    }
    static bool HaveGzipCommand() { return std::system("gzip --version >/dev/null 2>&1") == 0; }

    // Random bytes where compressible is false; text-like repeating lines otherwise.
    static std::string Sample(std::size_t size, bool compressible, unsigned seed = 7) {
        std::mt19937 rng(seed);
        std::string out;
        out.reserve(size);
        while (out.size() < size) {
            if (compressible)
                out +=
                    "11" + std::to_string(rng() % 100000) + " 101동 1203호 김철수 0000050000\r\n";
            else
                out.push_back(static_cast<char>(rng()));
        }
        out.resize(size);
        return out;
    }

    fs::path folder_;
    fs::path previous_;
};

}  // namespace keelbox::crunch::testing
