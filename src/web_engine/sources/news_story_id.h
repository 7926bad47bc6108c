#pragma once
#include <optional>
#include <string>
#include <string_view>

// Google News links a story as "https://news.google.com/rss/articles/<id>?oc=5" (also
// "/articles/<id>" and "/read/<id>"), never by the publisher's address.

// The id of such a story address; none for every other address.
std::optional<std::string> news_story_id(std::string_view url);

// What an id carries. Its base64url bytes begin 0x08 0x13 0x22 and a length-prefixed string:
// in older ids the story's address (other fields may follow it), in newer ones an opaque token
// that only Google can turn into the address.
struct StoryIdContent {
    bool is_address = false;  // else `text` is the token
    std::string text;
};

// None when the id is not base64url, is cut short or does not have that shape.
std::optional<StoryIdContent> decode_story_id(std::string_view id);

// Base64url (the URL-safe alphabet, '=' padding optional); none for any other text.
std::optional<std::string> base64url_decode(std::string_view text);
