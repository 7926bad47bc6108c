/*
 * Gives each declared text helper a body that returns its input with little change: clean_text
 * only trims Unicode space, body_text only makes UTF-8 valid, xml_tag_text finds no element, and
 * format_file_size writes the byte count followed by " B".
 */
#include "web_engine/text_utils.h"

#include "web_engine/utf8.h"

// Interim bodies so dependants link; the full versions replace these shortly.
std::string clean_text(std::string_view text) { return std::string(trim_unicode_space(text)); }
std::string strip_scripts_styles(std::string_view html) { return std::string(html); }
std::optional<std::string> xml_tag_text(std::string_view, std::string_view) { return std::nullopt; }
std::string url_decode(std::string_view text) { return std::string(text); }
std::string url_encode(std::string_view text) { return std::string(text); }
std::string resolve_url(std::string_view href, std::string_view) { return std::string(href); }
std::string body_text(std::string_view raw) { return to_valid_utf8(raw); }
std::string format_file_size(std::uint64_t bytes) { return std::to_string(bytes) + " B"; }
