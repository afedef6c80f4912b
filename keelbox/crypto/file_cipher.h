#pragma once
// Files replaced in place by their encrypted form and back:
//   0  1     0x80 + the padding count p of the last block (0..15)
//   1  16b   the content padded to whole 16-byte blocks, each block encrypted on its own
// Files are worked through in 4,096-byte pieces beside the original ("_enc" and "_dec"
// working files) and then take the original's name.

#include <cstddef>
#include <string>

#include "keelbox/crypto/seed.h"

namespace keelbox {

inline constexpr std::size_t kFilePieceSize = 4096;

// 0 on success; -1 with message set to the text the caller shows in its message box. The
// working file is left beside the original only when the final rename fails.
int SeedEncryptFile(const Seed& cipher, const std::string& path, std::string& message);
int SeedDecryptFile(const Seed& cipher, const std::string& path, std::string& message);

}  // namespace keelbox
