#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

// A stretch of page text that may hold one headline entry: [start, end).
struct ListingSegment {
    std::size_t start = 0;
    std::size_t end = 0;
};

// Cuts a front page (scripts and styles already removed) into candidate segments: article
// elements, then marker blocks, then h2/h3 elements. `folded` is the text with ASCII lowered.
std::vector<ListingSegment> listing_segments(std::string_view folded);
