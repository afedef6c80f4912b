/*
 * Compresses and inflates gzip data with zlib. Compression runs one deflate call into a buffer
 * sized by deflateBound, and decompression inflates member after member under a running output
 * cap.
 */
#include "tools/edihost/gzip.h"

#include <zlib.h>

namespace edihost {

std::string GzipCompress(std::string_view plain) {
    z_stream z{};
    // 16 + MAX_WBITS selects the gzip wrapper rather than the zlib one.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound plus headroom lets one Z_FINISH call finish the stream; any other outcome
    // returns an empty string.
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

std::optional<std::string> GzipDecompress(std::string_view packed, std::size_t limit) {
    std::string out;
    std::size_t pos = 0;
    char buffer[16384];
    // Each pass inflates one gzip member with a fresh stream and moves pos by the input it used,
    // so the output of concatenated members is joined.
    while (pos < packed.size()) {
        z_stream z{};
        if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data() + pos));
        z.avail_in = static_cast<uInt>(packed.size() - pos);
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) break;
            const std::size_t got = sizeof buffer - z.avail_out;
            if (out.size() + got > limit) {
                rc = Z_DATA_ERROR;
                break;
            }
            out.append(buffer, got);
            // No output and no input left before the stream end means the member is cut short.
            if (rc == Z_OK && got == 0 && z.avail_in == 0) {
                rc = Z_BUF_ERROR;  // the member ends early
                break;
            }
        }
        const std::size_t used = (packed.size() - pos) - z.avail_in;
        inflateEnd(&z);
        if (rc != Z_STREAM_END) return std::nullopt;
        pos += used;
    }
    // Empty input yields no member and is refused.
    if (packed.empty()) return std::nullopt;
    return out;
}

}  // namespace edihost
