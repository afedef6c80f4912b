/*
 * Implements single DES as a BlockCipher. SetKey expands the 8-byte key through PC-1, the
 * per-round rotations and PC-2 into sixteen round keys of eight 6-bit chunks each. CryptBlock runs
 * the initial permutation, sixteen Feistel rounds and the final permutation on one big-endian
 * block, and takes the round keys in reverse order to decrypt. The round function uses tables
 * built at compile time that merge each S-box with P. Encryption and decryption do nothing until a
 * key is set, and Clear or destruction wipes the round keys.
 */
#include "keelbox/crypto/des.h"

#include "keelbox/crypto/load_store.h"
#include "keelbox/crypto/secure_memory.h"

namespace keelbox {
namespace {

// Tables of FIPS 46, bit positions counted from 1 at the most significant bit.
constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7};

// Selects 56 key bits and leaves out every eighth bit. The first 28 selected bits form C and the
// rest form D.
constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// These are the left rotations of C and D before each round. They sum to 28, so both halves are
// back at their start after round 16.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                           26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                           3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t kSBoxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Output bit i (from the top) of a width_out-bit result is input bit table[i] of a
// width_in-bit value.
constexpr std::uint64_t Permute(std::uint64_t in, const std::uint8_t* table, int width_in,
                                int width_out) {
    // With kInitialPermutation, the first output bit is input bit 58 from the top, that is (in >>
    // 6) & 1 of the 64-bit value.
    std::uint64_t out = 0;
    for (int i = 0; i < width_out; ++i)
        out = (out << 1) | ((in >> (width_in - table[i])) & 1);
    return out;
}

constexpr std::array<std::uint8_t, 64> InverseOf(const std::uint8_t* table) {
    std::array<std::uint8_t, 64> inverse{};
    // The tables are 1-based: entry i naming bit p makes output bit p of the inverse take input
    // bit i + 1.
    for (int i = 0; i < 64; ++i)
        inverse[table[i] - 1] = static_cast<std::uint8_t>(i + 1);
    return inverse;
}
constexpr std::array<std::uint8_t, 64> kFinalPermutation = InverseOf(kInitialPermutation);

// S-box j followed by the permutation P, for every 6-bit input: the round function becomes
// eight lookups.
using SpTables = std::array<std::array<std::uint32_t, 64>, 8>;
constexpr SpTables MakeSpTables() {
    SpTables sp{};
    for (int j = 0; j < 8; ++j) {
        for (int v = 0; v < 64; ++v) {
            // The outer bits of the 6-bit input pick the row and the middle four pick the column.
            // For example, v = 33 (100001) gives row 3 and column 0, which is 15 in the first box.
            int row = ((v >> 4) & 2) | (v & 1);
            int column = (v >> 1) & 0xF;
            // The 4-bit output goes into nibble j from the top, where S-box j sits in the word P
            // permutes. P only moves bits, so the XOR of the eight entries equals P applied to the
            // joined S-box outputs.
            std::uint32_t s = std::uint32_t{kSBoxes[j][row][column]} << (28 - 4 * j);
            sp[j][v] = static_cast<std::uint32_t>(Permute(s, kPermutation, 32, 32));
        }
    }
    return sp;
}
constexpr SpTables kSp = MakeSpTables();

constexpr std::uint32_t RotateLeft(std::uint32_t v, int n) {
    // Masking turns the -1 used for j = 0 into 31, a right rotation by one. The zero case avoids a
    // shift by 32.
    n &= 31;
    return n == 0 ? v : (v << n) | (v >> (32 - n));
}

// The round function: expansion E takes overlapping 6-bit windows of R (wrapping around),
// which a rotation exposes at the top of the word.
inline std::uint32_t F(std::uint32_t r, const std::array<std::uint8_t, 8>& key) {
    std::uint32_t out = 0;
    for (int j = 0; j < 8; ++j) {
        // Rotating left by 4j - 1 brings bit 4j, counted from 1 at the top (bit 32 when j = 0), to
        // the top of the word. The top six bits are then E's window 4j to 4j + 5, which wraps past
        // bit 32 to bit 1 for the first and last windows.
        std::uint32_t window = RotateLeft(r, 4 * j - 1) >> 26;
        // XORing the subkey chunk into the index before the lookup equals XORing it into the
        // expanded bits.
        out ^= kSp[j][window ^ key[j]];
    }
    return out;
}

std::uint64_t CryptBlock(std::uint64_t block,
                         const std::array<std::array<std::uint8_t, 8>, 16>& keys, bool decrypt) {
    std::uint64_t permuted = Permute(block, kInitialPermutation, 64, 64);
    std::uint32_t l = static_cast<std::uint32_t>(permuted >> 32);
    std::uint32_t r = static_cast<std::uint32_t>(permuted);
    for (int i = 0; i < 16; ++i) {
        // Decryption runs the same network with the round keys taken from last to first.
        std::uint32_t next = l ^ F(r, keys[decrypt ? 15 - i : i]);
        l = r;
        r = next;
    }
    // Putting R before L undoes the swap of the last round before the final permutation.
    std::uint64_t preoutput = (std::uint64_t{r} << 32) | l;
    return Permute(preoutput, kFinalPermutation.data(), 64, 64);
}

void CryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                 const std::array<std::array<std::uint8_t, 8>, 16>& keys, bool decrypt) {
    // Each block is loaded whole before its result is stored, so in and out may be the same
    // buffer.
    for (std::size_t i = 0; i < blocks; ++i, in += 8, out += 8)
        StoreBe64(out, CryptBlock(LoadBe64(in), keys, decrypt));
}

}  // namespace

Des::~Des() {
    Clear();
}

bool Des::SetKey(std::span<const std::uint8_t> key) {
    // Clearing first means a refused key leaves the cipher with no key rather than the previous
    // one.
    Clear();
    if (key.size() != kKeyLength) return false;
    std::uint64_t cd = Permute(LoadBe64(key.data()), kPermutedChoice1, 64, 56);
    // cd is 56 bits wide: its top 28 bits form C and its low 28 bits form D.
    std::uint32_t c = static_cast<std::uint32_t>(cd >> 28);
    std::uint32_t d = static_cast<std::uint32_t>(cd & 0x0FFFFFFF);
    for (int i = 0; i < 16; ++i) {
        for (int s = 0; s < kShifts[i]; ++s) {
            // These are 28-bit rotations within the low bits of each word. The mask drops the bit
            // shifted past bit 27.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        std::uint64_t k = Permute((std::uint64_t{c} << 28) | d, kPermutedChoice2, 56, 48);
        for (int j = 0; j < 8; ++j)
            round_keys_[i][j] = static_cast<std::uint8_t>((k >> (42 - 6 * j)) & 0x3F);
        SecureZero(&k, sizeof k);
    }
    // These temporaries held key material, so they are wiped before the key is marked as set.
    SecureZero(&cd, sizeof cd), SecureZero(&c, sizeof c), SecureZero(&d, sizeof d);
    has_key_ = true;
    return true;
}

void Des::Clear() {
    SecureZero(round_keys_.data(), sizeof round_keys_);
    has_key_ = false;
}

void Des::EncryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
    if (has_key_) CryptBlocks(in, out, blocks, round_keys_, false);
}

void Des::DecryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const {
    if (has_key_) CryptBlocks(in, out, blocks, round_keys_, true);
}

}  // namespace keelbox
