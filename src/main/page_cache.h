#pragma once
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "web_engine/page.h"

// What the cached pages may hold together. The program stays within 128 MB with the cache full
// while the page shown (up to about 15 MB) stays up and a 16 MB answer is read (about 45 MB),
// beside the program itself and what the allocator keeps free for reuse (about 30 MB).
inline constexpr std::size_t PAGE_CACHE_BYTES = std::size_t{32} << 20;

// The memory a page holds: its texts and addresses, its blocks and its laid-out lines.
std::size_t page_memory_bytes(const Page& page);

// Pages already visited, by the address they were requested under. Within a fixed budget of
// memory: storing a page first drops the pages used longest ago until it fits. A dropped page is
// simply loaded again, like an address never visited. The built-in error page is never kept.
struct PageCache {
    explicit PageCache(std::size_t capacity = PAGE_CACHE_BYTES) : capacity_(capacity) {}

    // Keeps a copy of `page` under `key` (replacing what was there) as the most recently used
    // entry. Room is made before the copy: the pages dropped for it are gone, their memory back
    // with the system, before the copy takes its own. Returns the copy kept, or null when none is.
    Page* insert_or_assign(const std::string& key, const Page& page);
    // The page under `key`, now the most recently used; null when there is none.
    const Page* find(const std::string& key);
    const Page& at(const std::string& key) const { return entries_.at(key).page; }
    std::size_t count(const std::string& key) const { return entries_.count(key); }
    void erase(const std::string& key);
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    std::size_t capacity() const { return capacity_; }

private:
    struct Entry {
        Page page;
        std::size_t bytes = 0;
        std::list<std::string>::iterator use;
    };
    void drop_oldest();

    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> uses_;  // most recently used first
    std::size_t bytes_ = 0;
    std::size_t capacity_;
};
