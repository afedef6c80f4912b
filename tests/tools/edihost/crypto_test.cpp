/*
 * Exercises the SEED packet format, the streaming opener and the RSA-sealed session key. A packet
 * is one header byte followed by sixteen-byte cipher blocks. SeedCipher seals and opens whole
 * packets. SeedOpener takes a sealed packet in pieces after being told its total size. HostKey and
 * SealSessionKey carry a session key from the client to the host.
 */
#include "tools/edihost/crypto.h"

#include <gtest/gtest.h>

namespace edihost {
namespace {

// Turns each pair of hex digits into one byte; an odd trailing digit is ignored.
std::string Hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(SeedPackets, PublishedBlockAndPacketLengths) {
    // The first SEED test vector: key 00..0F, plaintext of zeros.
    SeedCipher seed(Hex("000102030405060708090A0B0C0D0E0F"));
    const std::string sealed = seed.Encrypt(std::string(16, '\0'));
    EXPECT_EQ(sealed, "\x80" + Hex("C11F22F20140505084483597E4370F43"));

    // The header byte is 0x80 plus the count of padding bytes, and whole blocks follow. For
    // example, 100 bytes need 12 padding bytes to reach 112, giving header 0x8c and 1 + 112 = 113
    // bytes. 16 bytes need no padding, giving 0x80 and 17 bytes. 0 bytes give the header alone.
    struct Case {
        std::size_t plain, sealed;
        unsigned char head;
    } cases[] = {{0, 1, 0x80}, {1, 17, 0x8f}, {16, 17, 0x80}, {17, 33, 0x8f}, {100, 113, 0x8c}};
    for (const auto& c : cases) {
        const std::string text(c.plain, 'q');
        const std::string out = seed.Encrypt(text);
        EXPECT_EQ(out.size(), c.sealed) << c.plain;
        EXPECT_EQ(static_cast<unsigned char>(out[0]), c.head) << c.plain;
        EXPECT_EQ(seed.Decrypt(out), text) << c.plain;
    }
}

TEST(SeedPackets, RefusesMalformedInput) {
    SeedCipher seed(std::string(16, 'k'));
    const std::string good = seed.Encrypt("hello");
    std::string bad_head = good;
    bad_head[0] = static_cast<char>(0x90);
    // All of these are refused: empty input, a block with no header byte, a cut block, a header
    // byte of 0x90, and a header claiming 15 padding bytes with no block to take them from.
    const std::string cases[] = {"", std::string(16, 'x'), good.substr(0, 10), bad_head,
                                 std::string("\x8f", 1)};
    for (const auto& c : cases)
        EXPECT_FALSE(seed.Decrypt(c)) << c.size();
    // A one-byte packet holds nothing but padding count 0.
    EXPECT_EQ(seed.Decrypt(std::string("\x80", 1)), std::string());
}

TEST(SeedPackets, OpenerTakesPiecesSplitAnywhere) {
    SeedCipher seed(std::string(16, 'k'));
    std::string plain;
    for (int i = 0; i < 1000; ++i)
        plain.push_back(static_cast<char>(i * 13));
    // 1000 bytes seal to 1 + 1008 = 1009 bytes, so the pieces split the header and the blocks in
    // every way listed.
    const std::string sealed = seed.Encrypt(plain);
    // Pieces that cut the header byte off, split blocks, or carry everything at once.
    for (std::size_t step : {1u, 7u, 16u, 17u, 100u, 1002u}) {
        // The opener is told the sealed size up front, which is how it notices input that is short
        // or too long.
        SeedOpener opener = seed.Opener(sealed.size());
        for (std::size_t at = 0; at < sealed.size(); at += step)
            ASSERT_TRUE(opener.Feed(std::string_view(sealed).substr(at, step))) << step;
        EXPECT_EQ(opener.Finish(), plain) << step;
    }

    SeedOpener short_input = seed.Opener(sealed.size());
    short_input.Feed(sealed.substr(0, sealed.size() - 1));
    EXPECT_FALSE(short_input.Finish());
    // If the opener is told 16 bytes fewer than it is fed, it refuses the feed and stays failed
    // through Finish.
    SeedOpener long_input = seed.Opener(sealed.size() - 16);
    EXPECT_FALSE(long_input.Feed(sealed));
    EXPECT_FALSE(long_input.Finish());
    std::string bad_head = sealed;
    bad_head[0] = 0x7f;
    SeedOpener refused = seed.Opener(bad_head.size());
    // A bad header byte is refused as soon as it arrives, and every later call keeps failing.
    EXPECT_FALSE(refused.Feed(bad_head.substr(0, 1)));
    EXPECT_FALSE(refused.Feed(bad_head.substr(1)));
    EXPECT_FALSE(refused.Finish());
}

TEST(HostKeyExchange, EnvelopeOpensToTheSealedSessionKey) {
    std::string error;
    auto key = HostKey::Generate(&error);
    ASSERT_TRUE(key) << error;
    // The server key block has a fixed size. A two-byte bit count heads it, and the exponent field
    // is zero-filled on the left.
    const std::string server = key->ServerKeyBytes();
    ASSERT_EQ(server.size(), kServerKeySize);
    EXPECT_EQ(server.substr(0, 2), std::string("\x04\x00", 2));  // 1024 bits
    EXPECT_EQ(server.substr(130, 125), std::string(125, '\0'));  // exponent right-aligned

    const std::string session = RandomBytes(kSessionKeySize);
    auto envelope = SealSessionKey(server, session);
    ASSERT_TRUE(envelope);
    // The sealed session key comes out at 160 bytes here, and only the matching HostKey opens it.
    EXPECT_EQ(envelope->size(), 160u);
    EXPECT_EQ(key->OpenEnvelope(*envelope), session);

    std::string flipped = *envelope;
    flipped[150] ^= 0x01;  // the DES ciphertext: its padding no longer checks
    EXPECT_FALSE(key->OpenEnvelope(flipped));
    EXPECT_FALSE(key->OpenEnvelope(envelope->substr(0, 159)));
    // A server key one byte short is refused before any sealing.
    EXPECT_FALSE(SealSessionKey(server.substr(1), session));
    std::string tiny = server;
    tiny[0] = 0;
    tiny[1] = 8;  // an 8-bit modulus cannot hold the padded DES key
    EXPECT_FALSE(SealSessionKey(tiny, session));
}

}  // namespace
}  // namespace edihost
