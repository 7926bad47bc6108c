#pragma once

// Lets the allocator keep freed memory for the next page instead of handing it back to the
// system: reading a page needs page-sized buffers, and fresh ones cost a page fault per 4 KB,
// several times the work of reading the page itself. At most 16 MB is kept free.
void keep_freed_memory_for_reuse();

// Hands the freed memory the allocator holds back to the system. Freed pages lie scattered
// between live ones, where the allocator never returns them by itself: after the page cache
// drops pages, this keeps what the program holds close to what it uses.
void return_freed_memory();
