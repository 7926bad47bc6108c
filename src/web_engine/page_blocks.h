/*
 * Small factories for page blocks: each sets the kind and text, and the link and image builders
 * start from text_block before setting their one extra field.
 */
#pragma once
#include <string>

#include "web_engine/page.h"

// Short builders for the blocks every page reader makes.

inline Block text_block(BlockKind kind, std::string text) {
    Block block;
    block.kind = kind;
    block.text = std::move(text);
    return block;
}

inline Block link_block(std::string text, std::string link) {
    Block block = text_block(BlockKind::Link, std::move(text));
    block.link = std::move(link);
    return block;
}

inline Block image_block(std::string text, std::string image_url) {
    // The image flags keep their defaults, so a new image block is neither requested nor loaded.
    Block block = text_block(BlockKind::Image, std::move(text));
    block.image_url = std::move(image_url);
    return block;
}
