// Our primitives against OpenSSL: each side decrypts what the other encrypted.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "keelbox/crypto/bigint.h"
#include "keelbox/crypto/cbc.h"
#include "keelbox/crypto/des.h"
#include "keelbox/crypto/rsa.h"
#include "keelbox/crypto/seed.h"
#include "keelbox/crypto/session_cipher.h"
#include "tests/keelbox/crypto/openssl_oracle.h"

namespace keelbox::test {
namespace {

// One generator with a fixed seed serves every test, so keys and data repeat from run to run as
// long as the tests run in the same order.
std::mt19937& Gen() {
    static std::mt19937 gen(20240611);
    return gen;
}

Bytes RandomBytes(std::size_t n) {
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(Gen()());
    return out;
}

// Keys are generated once per bit size for the whole test binary. On the first request pairs[bits]
// creates an empty slot, which is then filled.
const RsaKeyPair& KeyPair(int bits) {
    static std::map<int, std::unique_ptr<RsaKeyPair>> pairs;
    auto& slot = pairs[bits];
    if (!slot) slot = std::make_unique<RsaKeyPair>(bits);
    return *slot;
}

template <typename T>
Bytes ToBytes(const T& container) {
    return Bytes(container.begin(), container.end());
}

TEST(OpenSslInterop, SeedEcbBothWays) {
    Seed ours;
    // Block counts include 1, odd counts and 256. Both directions are checked: OpenSSL decrypts
    // ours, and we decrypt OpenSSL's.
    for (std::size_t blocks : {1, 2, 3, 4, 5, 7, 8, 9, 16, 33, 256}) {
        SCOPED_TRACE(blocks);
        const Bytes key = RandomBytes(16), plain = RandomBytes(16 * blocks);
        ASSERT_TRUE(ours.SetKey(key));

        Bytes mine(plain.size());
        ours.EncryptBlocks(plain.data(), mine.data(), blocks);
        EXPECT_EQ(OpenSslCipher("SEED-ECB", key, {}, mine, false, false), plain);

        auto theirs = OpenSslCipher("SEED-ECB", key, {}, plain, true, false);
        ASSERT_TRUE(theirs);
        Bytes back(theirs->size());
        ours.DecryptBlocks(theirs->data(), back.data(), blocks);
        EXPECT_EQ(back, plain);
    }
}

TEST(OpenSslInterop, DesCbcWithPkcs5BothWays) {
    Des des;
    // Lengths 0 to 41 cover empty input and every remainder modulo 8, exact multiples included.
    for (std::size_t length = 0; length <= 41; ++length) {
        SCOPED_TRACE(length);
        const Bytes key = RandomBytes(8), iv = RandomBytes(8), plain = RandomBytes(length);
        ASSERT_TRUE(des.SetKey(key));

        auto mine = CbcPkcs5Encrypt(des, iv, plain);
        ASSERT_TRUE(mine);
        // PKCS #5 always adds 1 to 8 bytes, so 15 bytes become 16 and 16 bytes become 24.
        EXPECT_EQ(mine->size(), (length / 8 + 1) * 8);
        EXPECT_EQ(OpenSslCipher("DES-CBC", key, iv, ToBytes(*mine), false, true), plain);

        auto theirs = OpenSslCipher("DES-CBC", key, iv, plain, true, true);
        ASSERT_TRUE(theirs);
        auto back = CbcPkcs5Decrypt(des, iv, *theirs);
        ASSERT_TRUE(back);
        EXPECT_EQ(ToBytes(*back), plain);
    }
}

TEST(OpenSslInterop, ModExpAgreesWithOpenSslBignum) {
    for (int bits : {2, 3, 31, 32, 33, 63, 64, 65, 145, 152, 511, 512, 1000, 1023, 1024}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << bits << " bits, round " << round);
            Bytes modulus = RandomBytes((bits + 7) / 8);
            // The modulus gets exactly bits bits: the bits above the top are cleared, the top bit
            // is set and the low bit makes it odd. For 33 bits the first of five bytes becomes
            // 0x01, and for 32 bits the first of four bytes gets 0x80 set.
            modulus[0] &= static_cast<std::uint8_t>(0xFF >> ((8 - bits % 8) % 8));
            modulus[0] |= static_cast<std::uint8_t>(1 << ((bits - 1) % 8));
            modulus.back() |= 1;
            Bytes base = RandomBytes(modulus.size());
            // Reducing base's leading byte below the modulus's leading byte keeps base under the
            // modulus, which the ASSERT_LT then confirms.
            base[0] = static_cast<std::uint8_t>(base[0] % (modulus[0] ? modulus[0] : 1));
            // The exponents are zero (the empty value), one, 65537 and a random one that grows by
            // 40 bytes each round.
            const Bytes exponents[] = {{}, {1}, {0x01, 0x00, 0x01}, RandomBytes(1 + round * 40)};
            auto n = BigUint::FromBytes(modulus);
            auto b = BigUint::FromBytes(base);
            ASSERT_TRUE(n && b);
            ASSERT_LT(b->Compare(*n), 0);
            for (const Bytes& exponent : exponents) {
                auto e = BigUint::FromBytes(exponent);
                auto r = BigUint::ModExp(*b, *e, *n);
                ASSERT_TRUE(r);
                Bytes got(modulus.size());
                ASSERT_TRUE(r->ToBytes(got));
                Bytes expected = OpenSslModExp(base, exponent, modulus);
                // OpenSSL's result carries no leading zeros, so it is left-padded to the modulus
                // width before the hex strings are compared.
                expected.insert(expected.begin(), got.size() - expected.size(), 0);
                EXPECT_EQ(ToHex(got), ToHex(expected));
            }
        }
    }
}

TEST(OpenSslInterop, RsaPkcs1Type2OpensWithThePrivateKey) {
    for (int bits : {152, 160, 255, 256, 512, 520, 768, 1000, 1024}) {
        const RsaKeyPair& pair = KeyPair(bits);
        auto key = RsaPublicKey::Create(pair.Modulus(), pair.Exponent());
        ASSERT_TRUE(key) << bits;
        const std::size_t k = key->ModulusBytes();
        // Type 2 padding takes 11 bytes, so k - 11 is the longest message. For 1024 bits k is 128
        // and the limit is 117 bytes, while k - 10 must be refused.
        for (std::size_t length :
             {std::size_t{0}, std::size_t{1}, std::size_t{8}, (k - 11) / 2, k - 11}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << length << " bytes");
            const Bytes message = RandomBytes(length);
            auto sealed = RsaEncryptPkcs1v15(*key, message, DefaultRandom());
            ASSERT_TRUE(sealed);
            EXPECT_EQ(sealed->size(), k);
            EXPECT_EQ(pair.Decrypt(*sealed), message);
        }
        EXPECT_FALSE(RsaEncryptPkcs1v15(*key, RandomBytes(k - 10), DefaultRandom())) << bits;
    }
}

// What the host does with an envelope: the private key opens the DES key, chained DES with
// PKCS #5 then gives the session key.
Bytes OpenEnvelope(const RsaKeyPair& pair, std::span<const std::uint8_t> envelope, std::size_t k) {
    // The layout is k bytes of RSA-sealed DES key, an 8-byte IV, then the 16-byte session key
    // under DES-CBC. PKCS #5 adds a full block to that key, making 24 bytes and k + 32 in all.
    EXPECT_EQ(envelope.size(), k + 32);
    auto des_key = pair.Decrypt(Bytes(envelope.begin(), envelope.begin() + k));
    EXPECT_TRUE(des_key && des_key->size() == 8);
    if (!des_key) return {};
    const Bytes iv(envelope.begin() + k, envelope.begin() + k + 8);
    const Bytes sealed(envelope.begin() + k + 8, envelope.end());
    auto session_key = OpenSslCipher("DES-CBC", *des_key, iv, sealed, false, true);
    EXPECT_TRUE(session_key && session_key->size() == 16);
    return session_key.value_or(Bytes{});
}

TEST(OpenSslInterop, SessionKeyEnvelopeAndPacketsReachTheHost) {
    for (int bits : {152, 512, 1024}) {
        SCOPED_TRACE(bits);
        const RsaKeyPair& pair = KeyPair(bits);
        CSessionCipher cipher;
        ASSERT_TRUE(cipher.LoadServerKey(pair.ServerKeyBlob()));
        ASSERT_TRUE(cipher.MakeSessionKey());
        ASSERT_TRUE(cipher.SealSessionKey());
        const std::size_t k = (bits + 7) / 8;
        if (bits == 1024) {
            // For 1024 bits k is 128, so the envelope is 128 + 32 = 160 bytes.
            EXPECT_EQ(cipher.Envelope().size(), 160u);
        }
        const Bytes session_key = OpenEnvelope(pair, cipher.Envelope(), k);
        ASSERT_EQ(session_key.size(), 16u);

        for (std::size_t length : {0, 1, 15, 16, 17, 100, 4096}) {
            SCOPED_TRACE(length);
            const Bytes plain = RandomBytes(length);
            // Ours to the host: the body is the plaintext and zero padding, block by block.
            ASSERT_TRUE(cipher.EncryptPacket(plain));
            const Bytes packet = ToBytes(cipher.EncryptedPacket());
            // The body is rounded up to whole 16-byte blocks, and the first byte is 0x80 plus the
            // padding count. For example, 17 bytes give a 32-byte body and a first byte of 0x8F,
            // while 0 bytes give an empty body and 0x80.
            const std::size_t body = (length + 15) / 16 * 16;
            ASSERT_EQ(packet.size(), 1 + body);
            EXPECT_EQ(packet[0], 0x80 + (body - length));
            auto opened = OpenSslCipher("SEED-ECB", session_key, {},
                                        Bytes(packet.begin() + 1, packet.end()), false, false);
            Bytes padded = plain;
            padded.resize(body, 0);
            EXPECT_EQ(opened, padded);

            // The host to us.
            auto host_body = OpenSslCipher("SEED-ECB", session_key, {}, padded, true, false);
            ASSERT_TRUE(host_body);
            // The host's packet is built in the same form: the padding count byte followed by the
            // SEED-ECB body.
            Bytes host_packet{static_cast<std::uint8_t>(0x80 + (body - length))};
            host_packet.insert(host_packet.end(), host_body->begin(), host_body->end());
            ASSERT_TRUE(cipher.DecryptPacket(host_packet));
            EXPECT_EQ(ToBytes(cipher.DecryptedPacket()), plain);
        }
    }
}

TEST(OpenSslInterop, EncryptedFileOpensWithSeedEcb) {
    const std::filesystem::path dir =
        std::filesystem::path(std::getenv("WB_TEST_SCRATCH") ? std::getenv("WB_TEST_SCRATCH")
                                                             : "/tmp") /
        "interop_file";
    std::filesystem::create_directories(dir);
    const Bytes key = RandomBytes(16);
    CSessionCipher cipher;
    ASSERT_TRUE(cipher.UseSessionKey(key));
    for (std::size_t size : {0, 5, 4096, 4100, 9000}) {
        SCOPED_TRACE(size);
        const Bytes content = RandomBytes(size);
        // The same path is rewritten for each size. EncryptFile replaces the file in place and
        // returns 0, filling message only on failure.
        const std::string path = (dir / "send.dat").string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        std::string message;
        ASSERT_EQ(cipher.EncryptFile(path, message), 0) << message;
        std::ifstream in(path, std::ios::binary);
        const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t body = (size + 15) / 16 * 16;
        ASSERT_EQ(file.size(), 1 + body);
        EXPECT_EQ(file[0], 0x80 + (body - size));
        auto opened =
            OpenSslCipher("SEED-ECB", key, {}, Bytes(file.begin() + 1, file.end()), false, false);
        ASSERT_TRUE(opened);
        // The file is cut back to the original size, so the padding bytes are never compared.
        opened->resize(size);
        EXPECT_EQ(*opened, content);
    }
}

}  // namespace
}  // namespace keelbox::test
