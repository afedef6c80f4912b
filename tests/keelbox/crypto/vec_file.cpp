/*
 * Parses .vec test-vector files line by line into cases, with hex helpers used here and by the
 * tests. Each line is cut at '#' and trimmed, then read as a blank line that ends the current
 * case, a bracketed section name, or a "name = hex" field added to the current case, which records
 * the section and position of its first field. A line that fits none of these, or a field before
 * any section, stops reading with an error naming file and line, and the cases gathered so far are
 * dropped.
 */
#include "tests/keelbox/crypto/vec_file.h"

#include <cctype>
#include <fstream>

namespace keelbox::test {
namespace {

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool IsHex(const std::string& s) {
    // Odd lengths are refused, so FromHex, which reads whole pairs, never meets a stray digit; an
    // empty value passes and gives no bytes.
    if (s.size() % 2 != 0) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

std::vector<VecCase> ReadVecFile(const std::filesystem::path& path, std::string& error) {
    std::vector<VecCase> cases;
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path.string();
        return cases;
    }
    std::string algorithm, line;
    VecCase current;
    auto finish = [&] {
        // A case with no fields, as after several blank lines in a row, is not stored.
        if (!current.fields.empty()) cases.push_back(current);
        current = VecCase{};
    };
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path.filename().string() + ":" + std::to_string(number);
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            finish();
        } else if (line.front() == '[' && line.back() == ']') {
            finish();
            algorithm = line.substr(1, line.size() - 2);
        } else if (auto eq = line.find('='); eq != std::string::npos && !algorithm.empty()) {
            std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
            if (!IsHex(value)) {
                error = where + ": not hex";
                return {};
            }
            if (current.fields.empty()) current.where = where, current.algorithm = algorithm;
            // A name repeated within one case replaces the earlier value.
            current.fields[name] = FromHex(value);
        } else {
            error = where + ": cannot read \"" + line + "\"";
            return {};
        }
    }
    finish();
    return cases;
}

}  // namespace keelbox::test
