// A downloaded UPGRADE.SIG is outside input: checked against a key it must never crash, and
// what the reader accepts must be written back to the very same text, its names plain.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "upgrade/signature/signed_manifest.h"

namespace {

// A fixed key: most inputs fail on the signature, the body reader is fuzzed below as well.
const char* kPublicKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace upgrade::signature;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    (void)VerifyManifest(text, kPublicKey, &error);
    if (const auto manifest = ParseManifestBody(text, &error)) {
        if (ManifestBody(*manifest) != text) std::abort();
        for (const TManifestEntry& entry : manifest->files)
            if (entry.name.find('/') != std::string::npos || entry.name == "..") std::abort();
    }
    return 0;
}
