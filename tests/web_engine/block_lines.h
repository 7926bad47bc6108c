#pragma once
#include <string>
#include <vector>

#include "web_engine/page.h"

// Blocks as short readable lines for comparisons in tests: kind letter, text, then the link
// ("-> ") or picture address ("@ ").
inline std::vector<std::string> describe(const std::vector<Block>& blocks, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        std::string line(1, "THPBLMI"[static_cast<int>(b.kind)]);
        line += ":" + b.text;
        if (b.link) line += " -> " + *b.link;
        if (b.image_url) line += " @ " + *b.image_url;
        out.push_back(line);
    }
    return out;
}
