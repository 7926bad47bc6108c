#include "web_engine/page_meta.h"

// Interim bodies so dependants link; the full versions replace these shortly.
std::optional<std::string> meta_content(std::string_view, const std::vector<std::string>&) { return std::nullopt; }
std::optional<std::string> find_lead_image(std::string_view, std::string_view) { return std::nullopt; }
std::string strip_title_suffix(std::string_view title, std::string_view) { return std::string(title); }
