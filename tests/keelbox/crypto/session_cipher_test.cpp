// The session's own formats: packet and file edge cases, refusal of hostile input, and the
// wiping of key material.

#include "keelbox/crypto/session_cipher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>

#include "keelbox/crypto/des.h"
#include "keelbox/crypto/seed.h"
#include "keelbox/crypto/server_key.h"
#include "tests/keelbox/crypto/vec_file.h"

namespace keelbox::test {
namespace {

// The 16-byte session key every fixture test installs in SetUp.
const Bytes kKey = FromHex("000102030405060708090A0B0C0D0E0F");

// Byte i is seed + 7i + i/256 cut to 8 bits, so seeds and lengths give distinct data; Pattern(3)
// is 01 08 0F.
Bytes Pattern(std::size_t n, std::uint8_t seed = 1) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return out;
}

// Copies any byte container, such as the views the cipher returns, into Bytes so gtest can compare
// and print it.
template <typename T>
Bytes ToBytes(const T& container) {
    return Bytes(container.begin(), container.end());
}

// Each test gets a fresh cipher already holding kKey; the ASSERT in SetUp ends the test before its
// body if the key is refused.
class SessionCipherTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cipher_.UseSessionKey(kKey)); }
    CSessionCipher cipher_;
};

TEST_F(SessionCipherTest, PacketLengthAndHeaderFollowThePlaintext) {
    // A packet is one header byte plus the plaintext rounded up to 16 bytes, with no extra block
    // when the length is already a multiple; the header is 0x80 plus the pad count, so 100 bytes
    // give a 112-byte body, 12 pad bytes, header 0x8C and 113 bytes in all.
    struct Case {
        std::size_t plain;
        std::size_t packet;
        std::uint8_t header;
    } cases[] = {{0, 1, 0x80},   {1, 17, 0x8F},    {15, 17, 0x81},
                 {16, 17, 0x80}, {17, 33, 0x8F},   {32, 33, 0x80},
                 {33, 49, 0x8F}, {100, 113, 0x8C}, {4096, 4097, 0x80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const Bytes plain = Pattern(c.plain);
        ASSERT_TRUE(cipher_.EncryptPacket(plain));
        const Bytes packet = ToBytes(cipher_.EncryptedPacket());
        EXPECT_EQ(packet.size(), c.packet);
        EXPECT_EQ(packet[0], c.header);
        // Each case also round-trips, so the header's pad count must strip exactly the added
        // bytes.
        ASSERT_TRUE(cipher_.DecryptPacket(packet));
        EXPECT_EQ(ToBytes(cipher_.DecryptedPacket()), plain);
    }
}

// Lengths that are not one plus a multiple of 16, headers outside 0x80..0x8F and a pad count
// larger than the body must all fail.
TEST_F(SessionCipherTest, MalformedPacketsAreRefused) {
    ASSERT_TRUE(cipher_.EncryptPacket(Pattern(20)));
    const Bytes good = ToBytes(cipher_.EncryptedPacket());  // 33 bytes, header 0x8C
    auto with_header = [&](std::uint8_t header) {
        Bytes p = good;
        p[0] = header;
        return p;
    };
    const struct {
        const char* what;
        Bytes packet;
    } cases[] = {
        {"empty", {}},
        {"16 bytes", Bytes(good.begin(), good.begin() + 16)},
        {"32 bytes", Bytes(good.begin(), good.begin() + 32)},
        {"34 bytes",
         [&] {
             Bytes p = good;
             p.push_back(0);
             return p;
         }()},
        {"header below 0x80", with_header(0x7F)},
        {"header above 0x8F", with_header(0x90)},
        {"header 0xFF", with_header(0xFF)},
        {"padding beyond an empty body", {0x85}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(cipher_.DecryptPacket(c.packet)) << c.what;
        // After each refusal the decrypted buffer must be empty rather than hold an earlier
        // result.
        EXPECT_TRUE(cipher_.DecryptedPacket().empty()) << c.what;
    }
    // A lone 0x80 header with no blocks is the valid encoding of an empty packet.
    ASSERT_TRUE(cipher_.DecryptPacket(Bytes{0x80}));
    EXPECT_TRUE(cipher_.DecryptedPacket().empty());
}

TEST(SessionCipher, NothingWorksWithoutAKey) {
    CSessionCipher cipher;
    EXPECT_FALSE(cipher.EncryptPacket(Pattern(5)));
    EXPECT_FALSE(cipher.DecryptPacket(Bytes(17, 0x80)));
    EXPECT_FALSE(cipher.SealSessionKey());
    // A 15-byte session key is refused as well.
    EXPECT_FALSE(cipher.UseSessionKey(Pattern(15)));
    EXPECT_FALSE(cipher.HasSessionKey());
}

// A syntactically valid 258-byte key: a modulus of the given bit length (odd, top bit set)
// and exponent 65537.
Bytes ServerKey(int bits) {
    Bytes blob(kServerKeySize, 0);
    blob[0] = static_cast<std::uint8_t>(bits >> 8);
    blob[1] = static_cast<std::uint8_t>(bits);
    // For bits = 145, bytes is 19 and the top byte sits at index 111; the mask 0xFF >> 7 keeps one
    // bit and the OR sets bit 0, so that byte is 01. For bits = 152 the mask keeps all eight bits
    // and bit 7 is set.
    const int bytes = (bits + 7) / 8;
    for (int i = 0; i < bytes; ++i)
        blob[2 + 128 - bytes + i] = static_cast<std::uint8_t>(0xA5 + i);
    std::uint8_t& top = blob[2 + 128 - bytes];
    top &= static_cast<std::uint8_t>(0xFF >> ((8 - bits % 8) % 8));
    top |= static_cast<std::uint8_t>(1 << ((bits - 1) % 8));
    // Index 129 is the modulus's last byte, so this makes it odd; 01 00 01 fills the last three
    // bytes of the exponent field.
    blob[129] |= 1;
    blob[255] = 0x01, blob[256] = 0x00, blob[257] = 0x01;
    return blob;
}

// The envelope is the modulus length in bytes plus 32, so 19 + 32 = 51 for 145 bits and 128 + 32 =
// 160 for 1024.
TEST(ServerKey, WellFormedKeysGiveTheirEnvelopeLength) {
    for (int bits : {145, 152, 153, 512, 1023, 1024}) {
        CSessionCipher cipher;
        ASSERT_TRUE(cipher.LoadServerKey(ServerKey(bits))) << bits;
        ASSERT_TRUE(cipher.MakeSessionKey());
        ASSERT_TRUE(cipher.SealSessionKey()) << bits;
        EXPECT_EQ(cipher.Envelope().size(), static_cast<std::size_t>((bits + 7) / 8 + 32)) << bits;
    }
}

TEST(ServerKey, HostileKeysAreRefused) {
    // Builds a valid key of the given size and then applies one change to it, so each case breaks
    // a single rule.
    auto edited = [](int bits, auto edit) {
        Bytes b = ServerKey(bits);
        edit(b);
        return b;
    };
    const struct {
        const char* what;
        Bytes key;
    } cases[] = {
        {"empty", {}},
        {"257 bytes", edited(1024, [](Bytes& b) { b.pop_back(); })},
        {"259 bytes", edited(1024, [](Bytes& b) { b.push_back(1); })},
        {"modulus of 18 bytes", ServerKey(144)},
        {"bit length field 1025", edited(1024, [](Bytes& b) { b[0] = 0x04, b[1] = 0x01; })},
        {"bit length field 0xFFFF", edited(1024, [](Bytes& b) { b[0] = b[1] = 0xFF; })},
        {"field longer than the modulus", edited(1000, [](Bytes& b) { b[0] = 0x04, b[1] = 0x00; })},
        {"field shorter than the modulus",
         edited(1024, [](Bytes& b) { b[1] = 0xFF, b[0] = 0x03; })},
        {"even modulus", edited(512, [](Bytes& b) { b[129] &= 0xFE; })},
        {"exponent zero", edited(512, [](Bytes& b) { b[257] = 0, b[255] = 0; })},
        {"exponent one", edited(512, [](Bytes& b) { b[255] = 0; })},
        {"even exponent", edited(512, [](Bytes& b) { b[257] = 2; })},
        {"exponent not below the modulus", edited(152,
                                                  [](Bytes& b) {
                                                      for (int i = 130; i < 258; ++i)
                                                          b[i] = 0xFF;
                                                  })},
    };
    // A refused key leaves the cipher without one: a session key can still be made, but sealing
    // fails and the envelope stays empty.
    for (const auto& c : cases) {
        CSessionCipher cipher;
        EXPECT_FALSE(cipher.LoadServerKey(c.key)) << c.what;
        ASSERT_TRUE(cipher.MakeSessionKey());
        EXPECT_FALSE(cipher.SealSessionKey()) << c.what;
        EXPECT_TRUE(cipher.Envelope().empty()) << c.what;
    }
}

// Files live in the test's scratch folder.
class FileCipherTest : public SessionCipherTest {
protected:
    // The folder is removed and recreated before every test so leftovers cannot upset
    // ExpectOnlyTheFile; WB_TEST_SCRATCH picks the place, with a folder under /tmp otherwise.
    void SetUp() override {
        SessionCipherTest::SetUp();
        const char* scratch = std::getenv("WB_TEST_SCRATCH");
        dir_ = std::filesystem::path(scratch ? scratch : "/tmp/keelbox_crypto_test") / "files";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "EDIBATCH").string();
    }
    void Write(const Bytes& content) {
        // The temporary stream closes at the end of the statement, so the content is on disk
        // before the cipher opens the file.
        std::ofstream(path_, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
    }
    Bytes Read() const {
        std::ifstream in(path_, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Only the file itself may remain: no "_enc" or "_dec" working file.
    void ExpectOnlyTheFile() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            EXPECT_EQ(entry.path().filename(), "EDIBATCH");
            ++count;
        }
        // Checking both the name and the count means any working file left beside the file fails
        // the test.
        EXPECT_EQ(count, 1u);
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(FileCipherTest, SizesAroundBlocksAndPiecesRoundTrip) {
    // Sizes sit on and around 16-byte blocks and 4096-byte pieces.
    for (std::size_t size : {0, 1, 15, 16, 17, 4095, 4096, 4097, 4111, 8192, 10000}) {
        SCOPED_TRACE(size);
        const Bytes content = Pattern(size, static_cast<std::uint8_t>(size));
        Write(content);
        std::string message;
        ASSERT_EQ(cipher_.EncryptFile(path_, message), 0) << message;
        const Bytes encrypted = Read();
        // The body rounds up to 16, so 4111 gives 4112 and header 0x81, while 0 gives a one-byte
        // file holding 0x80.
        const std::size_t body = (size + 15) / 16 * 16;
        EXPECT_EQ(encrypted.size(), 1 + body);
        EXPECT_EQ(encrypted[0], 0x80 + (body - size));
        ExpectOnlyTheFile();

        ASSERT_EQ(cipher_.DecryptFile(path_, message), 0) << message;
        EXPECT_EQ(Read(), content);
        ExpectOnlyTheFile();
    }
}

TEST_F(FileCipherTest, WholePiecesAndTheirBlocksMatchThePacketCipher) {
    // A file of exactly two pieces grows by the header byte only, and its blocks are the
    // same SEED blocks a packet of that content would carry.
    const Bytes content = Pattern(8192);
    Write(content);
    std::string message;
    ASSERT_EQ(cipher_.EncryptFile(path_, message), 0);
    ASSERT_TRUE(cipher_.EncryptPacket(content));
    // The whole encrypted file must equal the packet of the same content byte for byte, header
    // included.
    EXPECT_EQ(Read(), ToBytes(cipher_.EncryptedPacket()));

    // 4,097 bytes with header 0x80 decrypt to 4,096.
    ASSERT_TRUE(cipher_.EncryptPacket(Pattern(4096)));
    Write(ToBytes(cipher_.EncryptedPacket()));
    ASSERT_EQ(cipher_.DecryptFile(path_, message), 0) << message;
    EXPECT_EQ(Read(), Pattern(4096));
}

TEST_F(FileCipherTest, ForgedHeaderNeverCutsMoreThanTheLastBlock) {
    // A one-byte file claiming padding, and a header outside 0x80..0x90 (taken as no padding).
    Write(Bytes{0x8F});
    std::string message;
    // A lone 0x8F has no block to strip from, so decryption gives an empty file instead of
    // failing.
    ASSERT_EQ(cipher_.DecryptFile(path_, message), 0) << message;
    EXPECT_TRUE(Read().empty());

    ASSERT_TRUE(cipher_.EncryptPacket(Pattern(32)));
    Bytes forged = ToBytes(cipher_.EncryptedPacket());
    // Pattern(32) is block-aligned, so its real header is 0x80; rewritten as 0x20, all 32 bytes
    // still come back.
    forged[0] = 0x20;
    Write(forged);
    ASSERT_EQ(cipher_.DecryptFile(path_, message), 0) << message;
    EXPECT_EQ(Read(), Pattern(32));
}

TEST_F(FileCipherTest, RefusedFilesStayAsTheyWere) {
    std::string message;
    // 20 bytes is not one plus a multiple of 16; the message names the "_dec" working file and the
    // size, and the file keeps its content.
    Write(Bytes(20, 0x80));
    EXPECT_EQ(cipher_.DecryptFile(path_, message), -1);
    EXPECT_EQ(message, path_ + "_dec: 파일의 크기가 Seed로 디코딩할 수 없습니다 [20]");
    EXPECT_EQ(Read(), Bytes(20, 0x80));
    ExpectOnlyTheFile();

    // An empty file lacks even the header byte, so it gets the read error instead of the size
    // error.
    Write({});
    EXPECT_EQ(cipher_.DecryptFile(path_, message), -1);
    EXPECT_EQ(message, path_ + ": 파일을 읽는중 오류발생 ");
    ExpectOnlyTheFile();

    // With the file gone both directions report the open error with its code, and the folder must
    // end empty, so no working file was made.
    std::filesystem::remove(path_);
    EXPECT_EQ(cipher_.EncryptFile(path_, message), -1);
    EXPECT_EQ(message, path_ + ": 파일을 여는중 오류발생 [2]");
    EXPECT_EQ(cipher_.DecryptFile(path_, message), -1);
    EXPECT_EQ(message, path_ + ": 파일을 여는중 오류발생 [2]");
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(FileCipherTest, ABlockedWorkingFileIsReported) {
    // The working file's name is taken by a folder, so it cannot be created.
    Write(Pattern(40));
    std::filesystem::create_directory(path_ + "_enc");
    std::string message;
    EXPECT_EQ(cipher_.EncryptFile(path_, message), -1);
    // rfind from position 0 checks only that the message starts with this prefix; the bracketed
    // code after it is not compared.
    EXPECT_EQ(message.rfind(path_ + "_enc: 파일을 여는중 오류발생 [", 0), 0u) << message;
    EXPECT_EQ(Read(), Pattern(40));
}

// The key schedule must be gone from an object's storage once it is destroyed. The objects
// are built in a buffer the test owns, so the bytes can be looked at afterwards.
template <typename Cipher>
void ExpectWipedOnDestruction(const Bytes& key) {
    // The storage starts zeroed, so any nonzero byte counted later was written by the object.
    alignas(Cipher) unsigned char storage[sizeof(Cipher)] = {};
    auto* cipher = new (storage) Cipher();
    ASSERT_TRUE(cipher->SetKey(key));
    auto nonzero = [&] {
        std::size_t n = 0;
        for (std::size_t i = sizeof(void*); i < sizeof storage; ++i)
            n += storage[i] != 0;
        return n;
    };
    // More than half of the object's bytes nonzero shows the schedule was written.
    EXPECT_GT(nonzero(), sizeof(Cipher) / 2);  // the schedule is there
    // The destructor is called by hand; the storage is a local array, so nothing reuses it before
    // the second count.
    cipher->~Cipher();
    // Only the one-byte has-key flag may survive: resetting it in a destructor is a dead
    // store the compiler may drop, and it carries no secret.
    EXPECT_LE(nonzero(), 1u);
}

TEST(Wiping, KeySchedulesAreZeroAfterDestructionAndClear) {
    ExpectWipedOnDestruction<Seed>(kKey);
    ExpectWipedOnDestruction<Des>(FromHex("0123456789ABCDEF"));

    Seed seed;
    ASSERT_TRUE(seed.SetKey(kKey));
    // Clear must drop the key as well as the schedule.
    seed.Clear();
    EXPECT_FALSE(seed.HasKey());
    Bytes block = Pattern(16), copy = block;
    seed.EncryptBlocks(block.data(), block.data(), 1);
    EXPECT_EQ(block, copy);  // no key, no output
}

}  // namespace
}  // namespace keelbox::test
