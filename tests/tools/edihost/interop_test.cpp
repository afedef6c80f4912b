// The host's OpenSSL side against the library's own session cipher: the envelope the library
// seals opens on the host, and packets and files cross in both directions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "keelbox/crypto/session_cipher.h"
#include "tools/edihost/crypto.h"
#include "tools/edihost/store.h"

namespace edihost {
namespace {

// Views the string's bytes as unsigned bytes, with no copy, for the library's span-taking calls;
// the span is valid only while the string lives.
std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
// Copies a library byte span into a std::string so it compares directly with host-side strings.
std::string Text(std::span<const std::uint8_t> s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

TEST(LibraryInterop, EnvelopePacketsAndFilesCrossBothWays) {
    auto host = HostKey::Generate(nullptr);
    ASSERT_TRUE(host);
    keelbox::CSessionCipher client;
    ASSERT_TRUE(client.LoadServerKey(Span(host->ServerKeyBytes())));
    ASSERT_TRUE(client.MakeSessionKey());
    ASSERT_TRUE(client.SealSessionKey());
    // The sealed envelope must be 160 bytes before the host is asked to open it as text.
    ASSERT_EQ(client.Envelope().size(), 160u);
    auto session = host->OpenEnvelope(Text(client.Envelope()));
    ASSERT_TRUE(session);
    SeedCipher seed(*session);

    // Empty, one byte, lengths either side of 16 and multi-kilobyte packets each go through both
    // directions.
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 100u, 5000u}) {
        // Each size gets its own fill letter, e.g. n = 17 gives 'r', so packets of different sizes
        // also differ in content.
        const std::string plain(n, static_cast<char>('a' + n % 26));
        ASSERT_TRUE(client.EncryptPacket(Span(plain)));
        EXPECT_EQ(seed.Decrypt(Text(client.EncryptedPacket())), plain) << n;
        // The reverse direction: the host encrypts and the library decrypts.
        ASSERT_TRUE(client.DecryptPacket(Span(seed.Encrypt(plain))));
        EXPECT_EQ(Text(client.DecryptedPacket()), plain) << n;
    }

    const char* scratch = std::getenv("WB_TEST_SCRATCH");
    const auto dir = std::filesystem::path(scratch ? scratch : "/tmp") / "interop";
    std::filesystem::create_directories(dir);
    for (std::size_t n : {1u, 4096u, 10000u}) {
        const std::string plain(n, 'f');
        const auto path = (dir / "file").string();
        // The library encrypts the file in place, so the same path is read back for the host, then
        // overwritten with host ciphertext for DecryptFile.
        std::ofstream(path, std::ios::binary) << plain;
        std::string message;
        ASSERT_EQ(client.EncryptFile(path, message), 0) << message;
        EXPECT_EQ(seed.Decrypt(*ReadWholeFile(path)), plain) << n;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << seed.Encrypt(plain);
        ASSERT_EQ(client.DecryptFile(path, message), 0) << message;
        EXPECT_EQ(ReadWholeFile(path), plain) << n;
    }
}

}  // namespace
}  // namespace edihost
