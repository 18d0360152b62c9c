/*
 * Reads a Range header against a file size in one pass over its comma-separated specs. Each spec
 * that overlaps the file widens a single span, which becomes the answer. A spec that cannot be
 * parsed discards the whole header, while one that parses but lies outside the file is only
 * skipped.
 */
#include "byte_range.h"

#include <algorithm>
#include <charconv>

namespace velmo::server::http {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits only, over the full text: empty text, a sign, trailing characters or a value above 64
// bits give nullopt.
std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

RangeRequest RangeRequest::parse(std::string_view header, std::uint64_t size)
{
    constexpr std::string_view kUnit = "bytes=";
    header = trimmed(header);
    if (header.substr(0, kUnit.size()) != kUnit)
        return {};
    std::string_view rest = header.substr(kUnit.size());
    std::optional<ByteRange> span;
    bool any = false;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view spec = trimmed(rest.substr(0, comma));
        const std::size_t dash = spec.find('-');
        // An empty spec ends here too, so "bytes=0-9," yields Whole.
        if (dash == std::string_view::npos)
            return {}; // not a range: the header is ignored
        const std::string_view from = trimmed(spec.substr(0, dash));
        const std::string_view to = trimmed(spec.substr(dash + 1));
        std::uint64_t first = 0;
        std::uint64_t last = 0;
        if (from.empty()) { // the last n bytes
            const auto suffix = number(to);
            if (!suffix)
                return {};
            // "-0" and a suffix of an empty file are readable but cover nothing; the check also
            // keeps size - 1 below from wrapping.
            if (*suffix == 0 || size == 0) {
                any = true;
            } else {
                // With size 100, "-30" gives 70 to 99; "-500" is capped to 100 and gives 0 to 99.
                first = size - std::min(*suffix, size);
                last = size - 1;
                any = true;
                span = span ? ByteRange{std::min(span->first, first), std::max(span->last, last)} : ByteRange{first, last};
            }
        } else {
            const auto start = number(from);
            const auto end = to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number(to);
            if (!start || !end || *end < *start)
                return {};
            any = true;
            // Passing this test means size is at least 1, so size - 1 cannot wrap.
            if (*start < size) {
                first = *start;
                last = std::min(*end, size - 1);
                // The gap between ranges is included: "0-9,90-99" of 100 bytes becomes 0 to 99.
                span = span ? ByteRange{std::min(span->first, first), std::max(span->last, last)} : ByteRange{first, last};
            }
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (!any)
        return {};
    if (!span)
        return {Outcome::Unsatisfiable, {}};
    return {Outcome::Part, *span};
}

} // namespace velmo::server::http
