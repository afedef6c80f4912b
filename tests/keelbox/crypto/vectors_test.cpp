// Runs every published vector in tests/data/crypto/*.vec through our ciphers: the expected
// output, the way back, and the same result whether blocks go through one call or one by one.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "keelbox/crypto/cbc.h"
#include "keelbox/crypto/des.h"
#include "keelbox/crypto/seed.h"
#include "tests/keelbox/crypto/vec_file.h"

namespace keelbox::test {
namespace {

std::unique_ptr<BlockCipher> MakeCipher(const std::string& name) {
    if (name == "SEED") return std::make_unique<Seed>();
    if (name == "DES") return std::make_unique<Des>();
    return nullptr;
}

Bytes RandomBlocks(std::size_t bytes, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(bytes);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(gen());
    return out;
}

// Electronic codebook: one block at a time through the raw cipher.
void CheckEcb(const BlockCipher& cipher, const Bytes& in, const Bytes& expected) {
    const std::size_t n = cipher.BlockSize();
    ASSERT_EQ(in.size() % n, 0u);
    Bytes out(in.size());
    cipher.EncryptBlocks(in.data(), out.data(), in.size() / n);
    EXPECT_EQ(ToHex(out), ToHex(expected));
    Bytes back(out.size());
    cipher.DecryptBlocks(out.data(), back.data(), out.size() / n);
    EXPECT_EQ(ToHex(back), ToHex(in));

    // The vector repeated seven times in one call: every lane width the bulk path uses must
    // give the single-block answer.
    Bytes repeated, expected_repeated;
    for (int i = 0; i < 7; ++i) {
        repeated.insert(repeated.end(), in.begin(), in.end());
        expected_repeated.insert(expected_repeated.end(), expected.begin(), expected.end());
    }
    Bytes bulk(repeated.size());
    cipher.EncryptBlocks(repeated.data(), bulk.data(), repeated.size() / n);
    EXPECT_EQ(ToHex(bulk), ToHex(expected_repeated));

    // Distinct blocks: bulk and one-by-one agree both ways, also when done in place.
    const Bytes mixed = RandomBlocks(11 * n, 7);
    Bytes one_by_one(mixed.size()), in_place = mixed;
    for (std::size_t i = 0; i < mixed.size(); i += n)
        cipher.EncryptBlocks(mixed.data() + i, one_by_one.data() + i, 1);
    cipher.EncryptBlocks(in_place.data(), in_place.data(), mixed.size() / n);
    EXPECT_EQ(ToHex(in_place), ToHex(one_by_one));
    cipher.DecryptBlocks(in_place.data(), in_place.data(), mixed.size() / n);
    EXPECT_EQ(ToHex(in_place), ToHex(mixed));
}

// Chained mode: the whole message in one call and block by block (the chaining value carries
// across calls).
void CheckCbc(const BlockCipher& cipher, const Bytes& iv, const Bytes& in, const Bytes& expected) {
    const std::size_t n = cipher.BlockSize();
    ASSERT_EQ(in.size() % n, 0u);
    Bytes whole(in.size()), pieces(in.size());
    CbcEncryptor all(cipher, iv);
    ASSERT_TRUE(all.IsReady());
    all.Process(in.data(), whole.data(), in.size() / n);
    EXPECT_EQ(ToHex(whole), ToHex(expected));
    CbcEncryptor single(cipher, iv);
    for (std::size_t i = 0; i < in.size(); i += n)
        single.Process(in.data() + i, pieces.data() + i, 1);
    EXPECT_EQ(ToHex(pieces), ToHex(expected));

    Bytes back = expected;
    CbcDecryptor decryptor(cipher, iv);
    for (std::size_t i = 0; i < back.size(); i += n)
        decryptor.Process(back.data() + i, back.data() + i, 1);
    EXPECT_EQ(ToHex(back), ToHex(in));
}

void RunCase(const VecCase& c) {
    SCOPED_TRACE(c.where);
    const std::string mode =
        c.algorithm.substr(c.algorithm.find('/') == std::string::npos ? c.algorithm.size()
                                                                      : c.algorithm.find('/') + 1);
    auto cipher = MakeCipher(c.algorithm.substr(0, c.algorithm.find('/')));
    ASSERT_NE(cipher, nullptr) << "unknown algorithm " << c.algorithm;
    for (const char* field : {"Key", "In", "Out"})
        ASSERT_TRUE(c.fields.count(field)) << field;
    ASSERT_TRUE(cipher->SetKey(c.fields.at("Key")));
    if (mode == "CBC") {
        ASSERT_TRUE(c.fields.count("IV"));
        CheckCbc(*cipher, c.fields.at("IV"), c.fields.at("In"), c.fields.at("Out"));
    } else {
        ASSERT_TRUE(mode.empty()) << "unknown mode " << mode;
        CheckEcb(*cipher, c.fields.at("In"), c.fields.at("Out"));
    }
}

TEST(CryptoVectors, EveryPublishedVectorHolds) {
    const std::filesystem::path folder = std::filesystem::path(WB_SOURCE_DIR) / "tests/data/crypto";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".vec") files.push_back(entry.path());
    ASSERT_FALSE(files.empty()) << "no vector files in " << folder;
    for (const auto& file : files) {
        std::string error;
        auto cases = ReadVecFile(file, error);
        ASSERT_TRUE(error.empty()) << error;
        EXPECT_FALSE(cases.empty()) << file << " holds no vectors";
        for (const auto& c : cases)
            RunCase(c);
    }
}

}  // namespace
}  // namespace keelbox::test
