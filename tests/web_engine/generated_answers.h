#pragma once
#include <string>

// Answers of the outside services as large as a test needs, entry by entry in the services'
// own shape.

// One front-page hit of the Hacker News search API, numbered n.
inline std::string hn_hit(int n) {
    const std::string id = std::to_string(42360000 + n);
    const std::string title = "Story " + std::to_string(n) + ": a tiny browser for handhelds";
    return R"({"_highlightResult":{"author":{"matchLevel":"none","matchedWords":[],"value":"dang"},"title":{"matchLevel":"none","matchedWords":[],"value":")" +
           title + R"("},"url":{"matchLevel":"none","matchedWords":[],"value":"https://example.org/s/)" + id +
           R"("}},"_tags":["story","author_dang","story_)" + id +
           R"(","front_page"],"author":"dang","children":[42361300,42361301],"created_at":"2024-12-09T07:00:00Z","created_at_i":1733727600,"num_comments":87,"objectID":")" +
           id + R"(","points":412,"story_id":)" + id + R"(,"title":")" + title +
           R"(","updated_at":"2024-12-09T09:12:44Z","url":"https://example.org/s/)" + id + R"("})";
}

// A search answer around the given hits ("{…},{…}").
inline std::string hn_answer(const std::string& hits) {
    return R"({"exhaustive":{"nbHits":true,"typo":true},"exhaustiveNbHits":true,"exhaustiveTypo":true,"hits":[)" + hits +
           R"(],"hitsPerPage":20,"nbHits":20,"nbPages":1,"page":0,"params":"tags=front_page&hitsPerPage=20","processingTimeMS":1,"processingTimingsMS":{"_request":{"roundTrip":12},"total":1},"query":"","serverTimeMS":2})";
}

// A search answer of real hits numbered from 1 on, at least `bytes` long.
inline std::string hn_answer_of_size(std::size_t bytes) {
    std::string hits = hn_hit(1);
    for (int n = 2; hits.size() < bytes; ++n) hits += "," + hn_hit(n);
    return hn_answer(hits);
}
