#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "web_engine/page.h"

// The publisher's page of a Google News story address. Older ids carry the address and cost no
// request to Google; newer ones cost two (the story's page there, then Google's decoding call).
// When the address cannot be had, the error page for the story's link says so.
Page news_story_page(std::string_view url);

// The publisher's address of a story, resolved as above; none when it cannot be had.
std::optional<std::string> resolve_news_story(std::string_view url);

// The signature and time stamp that Google's story page hands to its own decoding call.
struct StorySignature {
    std::string signature;
    std::string timestamp;  // decimal digits
};
std::optional<StorySignature> read_story_signature(std::string_view page);

// The form body of the decoding call for one token id.
std::string story_decoding_body(std::string_view id, const StorySignature& signed_by);

// The address in the decoding call's answer (")]}'" and then JSON lines), when it is a web address.
std::optional<std::string> read_decoding_answer(std::string_view answer);
