#include "web_engine/text_bounds.h"

#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

std::string shortened_text(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    std::string out(text.substr(0, floor_char_boundary(text, max_bytes)));
    out += "...";
    return out;
}

std::string bounded_link(std::string_view href, std::string_view page_url) {
    std::string resolved = resolve_url(bounded_address(href), page_url);
    if (is_overlong_address(href) && !is_overlong_address(resolved)) resolved = bounded_address(href);
    return resolved;
}

namespace {

void bound_title(std::string& title) {
    if (title.size() > MAX_TITLE_BYTES) title = shortened_text(title, MAX_TITLE_BYTES);
}

// The bytes of a block's addresses.
std::size_t address_bytes(const Block& block) {
    return (block.link ? block.link->size() : 0) + (block.image_url ? block.image_url->size() : 0);
}

}  // namespace

void bound_page_texts(Page& page) {
    bound_title(page.title);
    // Addresses count too: thousands of links each near the address bound would cost as much.
    std::size_t room = MAX_PAGE_TEXT_BYTES;
    for (std::size_t i = 0; i < page.blocks.size(); ++i) {
        Block& block = page.blocks[i];
        if (block.kind == BlockKind::Title) bound_title(block.text);
        // Kept as a link, too long to be fetched, whatever else a copy of the page does with it.
        if (block.link && is_overlong_address(*block.link)) block.link = std::string(bounded_address(*block.link));
        const std::size_t addresses = address_bytes(block);
        if (block.text.size() + addresses > room) {
            // The last block kept is cut to what is left, or left out when its addresses are more.
            if (addresses < room) block.text = shortened_text(block.text, room - addresses);
            page.blocks.resize(addresses < room ? i + 1 : i);
            return;
        }
        room -= block.text.size() + addresses;
    }
}
