#pragma once
#include <string>

// How much of a page its story takes, in paragraphs of `paragraph_bytes` up to twice and a
// quarter that.
struct ArticleShape {
    std::size_t page_bytes;
    std::size_t story_bytes;
    std::size_t paragraph_bytes;
};

// A part of a series of long news articles, as a large news site serves them: a head with
// styles, metadata and an inline application state; a header menu; an <article> of long
// paragraphs with links, sub-headings and pictures; reader comments, a footer and the trackers'
// scripts. Right under its headline, part `number` links to the next part (`next_address`) and
// then to its own comments page (`comments_address`).
std::string long_article_page(int number, const ArticleShape& shape, const std::string& next_address,
                              const std::string& comments_address);
