#include "tools/modemhost/requests.h"

#include <algorithm>
#include <vector>

#include "platform/text/ascii.h"

namespace modemhost {
namespace {

using platform::text::AsciiUpper;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool AllDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "YYMMDDhhmm-YYMMDDhhmm" as the store's inclusive period, the start minute from its first
// second, the end minute to its last; a malformed period stays malformed for the filter to
// refuse.
std::string Period(std::string_view text) {
    if (text.size() != 21 || text[10] != '-') return "?";
    std::string_view from = text.substr(0, 10), to = text.substr(11);
    if (!AllDigits(from) || !AllDigits(to)) return "?";
    return "20" + std::string(from) + "00-20" + std::string(to) + "59";
}

Conditions ConditionsOf(const std::vector<std::string_view>& words, std::size_t first) {
    Conditions c;
    for (std::size_t i = first; i < words.size(); ++i) {
        const std::string word = AsciiUpper(words[i]);
        if (word == "S1" || word == "S2" || word == "S3") {
            c.status = word;
        } else if (word.starts_with("TIME:")) {
            c.time = Period(words[i].substr(5));
        } else if (word.starts_with("ADDR:")) {
            c.partner = AsciiUpper(words[i].substr(5));
        } else if (word.starts_with("MSG:")) {
            c.document = AsciiUpper(words[i].substr(4));
        }
    }
    return c;
}

}  // namespace

ModemCommand ParseModemCommand(std::string_view line) {
    std::string text;
    for (char c : line)
        if (!IsBlank(c)) text += c;
    text = AsciiUpper(text);
    ModemCommand command;
    if (!text.starts_with("AT")) return command;
    std::string_view rest = std::string_view(text).substr(2);
    if (rest.starts_with("D")) {
        rest.remove_prefix(1);
        if (rest.starts_with("T") || rest.starts_with("P")) rest.remove_prefix(1);
        command.kind = ModemCommand::Kind::Dial;
        command.number = std::string(rest);
    } else if (rest == "H" || rest == "H0") {
        command.kind = ModemCommand::Kind::HangUp;
    } else if (rest == "O" || rest == "O0") {
        command.kind = ModemCommand::Kind::Online;
    } else {
        command.kind = ModemCommand::Kind::Attention;
    }
    return command;
}

HostRequest ParseHostRequest(std::string_view line) {
    const std::vector<std::string_view> words = Words(line);
    HostRequest r;
    using Kind = HostRequest::Kind;
    if (words.empty()) {
        r.kind = Kind::LineCheck;
        return r;
    }
    const std::string head = AsciiUpper(words[0]);
    if (head == "VERSION1" && words.size() == 1) {
        r.kind = Kind::Version;
    } else if (head == "SZ" && words.size() == 1) {
        r.kind = Kind::Upload;
    } else if (head == "RZ") {
        r.kind = Kind::Receive;
        for (std::size_t i = 1; i < words.size(); ++i)
            if (AsciiUpper(words[i]) == "COMP:1") r.compress = true;
        r.conditions = ConditionsOf(words, 1);
    } else if (head == "NDZ") {
        r.kind = Kind::SentResults;
        r.conditions = ConditionsOf(words, 1);
    } else if (head == "NTZ") {
        r.kind = Kind::Notice;
    } else if (words.size() >= 2) {
        r.kind = Kind::ResultList;
        r.conditions = ConditionsOf(words, 2);
    }
    return r;
}

std::optional<edihost::Filter> FilterOf(const Conditions& conditions, std::string_view fallback,
                                        std::string* error) {
    std::string why;
    auto filter =
        edihost::MakeFilter(conditions.status.empty() ? fallback : conditions.status,
                            conditions.partner, conditions.document, conditions.time, &why);
    if (!filter && error) *error = why;
    return filter;
}

}  // namespace modemhost
