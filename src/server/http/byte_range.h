#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmo::server::http {

// The part of a file a download asks for with "Range: bytes=...". Several
// ranges are merged into the one span that covers them all, so an answer is
// never larger than the file, however many ranges a request names.
struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0; // inclusive

    std::uint64_t length() const { return last - first + 1; }
};

struct RangeRequest {
    enum class Outcome {
        Whole,          // no Range, or one that cannot be read: the whole file
        Part,           // the span in range
        Unsatisfiable,  // no range overlaps the file: 416
    };
    Outcome outcome = Outcome::Whole;
    ByteRange range;

    // The Range header of a download of a file of size bytes.
    static RangeRequest parse(std::string_view header, std::uint64_t size);
};

} // namespace velmo::server::http
