/*
 * Implements a least-recently-used page cache bounded by estimated bytes. Each Entry holds a
 * cloned page, its byte estimate and an iterator into uses_, so find moves a key to the front in
 * constant time and erase unlinks it without a search. bytes_ is always the sum of the entries'
 * estimates and stays within capacity_ after every insert.
 */
#include "main/page_cache.h"

#include <optional>
#include <utility>

#include "main/memory_policy.h"
#include "web_engine/clone_page.h"

namespace {

std::size_t text_bytes(const std::string& s) { return s.size(); }
std::size_t text_bytes(const std::optional<std::string>& s) { return s ? s->size() : 0; }

}  // namespace

std::size_t page_memory_bytes(const Page& page) {
    // Counts text lengths and struct sizes only, not spare capacity or allocator overhead.
    std::size_t total = sizeof(Page) + page.title.size() + page.url.size() + page.site.size();
    for (const Block& b : page.blocks) {
        total += sizeof(Block) + text_bytes(b.text) + text_bytes(b.link) + text_bytes(b.local_path) +
                 text_bytes(b.image_url);
    }
    for (const DisplayLine& l : page.lines) {
        total += sizeof(DisplayLine) + text_bytes(l.text) + text_bytes(l.link) + text_bytes(l.image_path) +
                 text_bytes(l.image_url);
    }
    return total;
}

Page* PageCache::insert_or_assign(const std::string& key, const Page& page) {
    // Erasing first keeps the old copy's bytes from counting against the new one.
    erase(key);
    const std::size_t size = page_memory_bytes(page);
    // A page that could never fit would only empty the cache for nothing.
    if (page.is_error || size > capacity_) return nullptr;
    if (bytes_ + size > capacity_) {
        while (bytes_ + size > capacity_) drop_oldest();
        return_freed_memory();
    }
    uses_.push_front(key);
    Entry& entry = entries_.emplace(key, Entry{clone_page(page), size, uses_.begin()}).first->second;
    bytes_ += size;
    return &entry.page;
}

const Page* PageCache::find(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    uses_.splice(uses_.begin(), uses_, it->second.use);
    return &it->second.page;
}

void PageCache::erase(const std::string& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    bytes_ -= it->second.bytes;
    uses_.erase(it->second.use);
    entries_.erase(it);
}

void PageCache::drop_oldest() {
    const std::string oldest = uses_.back();
    erase(oldest);
}
