#include "main/workers/headline_worker.h"

#include "web_engine/sources/headlines.h"

void headline_worker(Sender<std::vector<NewsItem>> sender) {
    // An empty answer keeps the built-in headlines, so it is not sent at all.
    std::vector<NewsItem> items = fetch_headlines();
    if (!items.empty()) sender.send(std::move(items));
}
