#pragma once
// Small document builders shared by the host tests: envelope headers and AP300 records laid
// out byte by byte as the client writes them.

#include <cstdio>
#include <string>
#include <vector>

namespace edihost::test {

inline std::string Pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// "<<NEHEAD>>1" form, lengths, sender, document, receivers, CR LF.
inline std::string Header(char form, std::size_t length, const std::string& sender,
                          const std::string& document, const std::vector<std::string>& receivers,
                          std::size_t stored = 0) {
    char numbers[32];
    if (form == 'C')
        std::snprintf(numbers, sizeof numbers, "%010zu%010zu", length, stored);
    else
        std::snprintf(numbers, sizeof numbers, "%010zu          ", length);
    char count[8];
    std::snprintf(count, sizeof count, "%03zu", receivers.size());
    std::string h =
        std::string("<<NEHEAD>>1") + form + numbers + Pad(sender, 10) + Pad(document, 6) + count;
    for (const auto& r : receivers)
        h += Pad(r, 10);
    return h + "\r\n";
}

inline std::string Line98(std::string s) {
    return Pad(std::move(s), 98) + "\r\n";
}

// A "11" block header for institution, account, transfer date and batch number.
inline std::string Ap300Head(const std::string& gigan, const std::string& date,
                             const std::string& apt_id) {
    return Line98("11" + Pad(gigan, 10) + "35BB" + Pad("12345678901", 14) + "20240105" + date +
                  std::string(48, ' ') + Pad(apt_id, 4));
}

// A "22" row: sequence, bank, account, apartment, section, building, unit, payer, amount.
inline std::string Ap300Row(int seq, const std::string& account, const std::string& dong,
                            const std::string& ho, long amount) {
    char head[8], money[8];
    std::snprintf(head, sizeof head, "%05d", seq);
    std::snprintf(money, sizeof money, "%07ld", amount);
    return Line98("22" + std::string(head) + "35" + Pad(account, 14) + Pad("APT", 16) +
                  Pad("1", 10) + Pad(dong, 10) + Pad(ho, 10) + Pad("KIM", 10) + money + "0000000" +
                  "9");
}

inline std::string Ap300Tail(int rows, long amount) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "33%07d%07d%013ld", rows + 2, rows, amount);
    return Line98(std::string(buf) + "0000000" + "0000000000000" + "0000000" + "0000000000000");
}

struct BatchDocument {
    std::string header, body;
    char form() const { return header.size() > 11 ? header[11] : '?'; }
    std::string sender() const { return header.substr(32, 10); }
    std::string name() const { return header.substr(42, 6); }
};

// Splits a batch by the fixed offsets of the header; stops at the first unreadable header.
inline std::vector<BatchDocument> SplitBatch(const std::string& batch) {
    std::vector<BatchDocument> out;
    std::size_t pos = 0;
    while (pos < batch.size()) {
        const auto eol = batch.find("\r\n", pos);
        if (eol == std::string::npos || batch.compare(pos, 10, "<<NEHEAD>>") != 0) break;
        BatchDocument d{batch.substr(pos, eol + 2 - pos), {}};
        const char form = batch[pos + 11];
        const std::size_t length = std::stoul(batch.substr(pos + (form == 'C' ? 22 : 12), 10));
        d.body = batch.substr(eol + 2, length);
        pos = eol + 2 + length;
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace edihost::test
