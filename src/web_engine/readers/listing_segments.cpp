/*
 * Cuts a script-free, ASCII-lowered page into candidate headline segments in up to three stages.
 * They are article elements, then blocks around listing class markers, then h2 and h3 elements.
 * Each later stage runs only while four or fewer segments exist, and segments from every stage
 * that ran are kept together in the order found.
 */
#include "web_engine/readers/listing_segments.h"

#include <array>

#include "web_engine/text/html_search.h"

namespace {

constexpr std::array<std::string_view, 4> LISTING_MARKERS = {"box-category-item", "item-news", "class=\"story",
                                                             "class=\"item"};
constexpr std::size_t FEW_SEGMENTS = 4;
constexpr std::size_t MORE_MARKERS_LIMIT = 9;
constexpr std::size_t MAX_MARKER_SEGMENTS = 60;

// Pairs of an opening text and its closer, each pair one segment, searched one after another.
std::size_t add_element_segments(std::string_view folded, std::string_view open, std::string_view close,
                                 std::size_t from, std::vector<ListingSegment>& segments) {
    while (true) {
        const std::size_t start = find_from(folded, open, from);
        // Also stops at the first opener without a closer. Returns the position after the last
        // complete pair, or the given from when there is none; h3 elements before the end of the
        // last h2 are therefore not taken.
        if (start == NOT_FOUND) return from;
        const std::size_t end = find_from(folded, close, start + open.size());
        if (end == NOT_FOUND) return from;
        from = end + close.size();
        segments.push_back({start, from});
    }
}

// The first closer at or after a position, remembered: block starts never move backwards, so
// a closer found once answers every later query up to its own position, and a closer that is
// missing stays missing.
struct NextCloser {
    std::string_view text;
    std::string_view closer;
    std::size_t asked_from = NOT_FOUND;
    std::size_t found = NOT_FOUND;

    std::size_t from(std::size_t pos) {
        // Example: asked from 100 and found at 250, a query from 180 returns 250 without
        // searching, while 260 searches again.
        const bool known = asked_from != NOT_FOUND && pos >= asked_from && (found == NOT_FOUND || pos <= found);
        if (!known) {
            asked_from = pos;
            found = find_from(text, closer, pos);
        }
        return found;
    }
};

// A block starts at the last '<' before the marker and ends at the first closer after that start:
// </section> for a section tag, </div> otherwise, not the balancing closer. One position carries
// across markers. The walk stops past 60 segments, and no further marker is tried once more than 9
// exist.
void add_marker_segments(std::string_view folded, std::vector<ListingSegment>& segments) {
    LastOpenBracket last_open{folded};
    NextCloser section_end{folded, "</section>"};
    NextCloser div_end{folded, "</div>"};
    std::size_t pos = 0;  // shared by all markers
    for (const auto marker : LISTING_MARKERS) {
        while (true) {
            const std::size_t at = find_from(folded, marker, pos);
            if (at == NOT_FOUND) break;
            const std::size_t open = last_open.before(at);
            const std::size_t start = open == NOT_FOUND ? at : open;
            const bool section = starts_with_at(folded, start, "<section");
            NextCloser& closer = section ? section_end : div_end;
            const std::size_t close = closer.from(start);
            if (close == NOT_FOUND) {
                pos = at + marker.size();
                continue;
            }
            pos = close + closer.closer.size();
            segments.push_back({start, pos});
            if (segments.size() > MAX_MARKER_SEGMENTS) return;
        }
        if (segments.size() > MORE_MARKERS_LIMIT) return;
    }
}

}  // namespace

std::vector<ListingSegment> listing_segments(std::string_view folded) {
    std::vector<ListingSegment> segments;
    add_element_segments(folded, "<article", "</article>", 0, segments);
    if (segments.size() <= FEW_SEGMENTS) add_marker_segments(folded, segments);
    if (segments.size() <= FEW_SEGMENTS) {
        const std::size_t after_h2 = add_element_segments(folded, "<h2", "</h2>", 0, segments);
        add_element_segments(folded, "<h3", "</h3>", after_h2, segments);
    }
    return segments;
}
