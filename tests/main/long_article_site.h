#pragma once
#include <string>

// A series of long news articles of about `bytes` each, as a large news site serves them: a
// head with styles, metadata and an inline application state; a header menu; an <article> of many
// long paragraphs with links, sub-headings and pictures; reader comments, a footer and the
// trackers' scripts. Right under its headline, part `number` links to the next part
// (`next_address`) and then to its own comments page (`comments_address`).
std::string long_article_page(int number, std::size_t bytes, const std::string& next_address,
                              const std::string& comments_address);
