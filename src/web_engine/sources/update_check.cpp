#include "web_engine/sources/update_check.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "web_engine/curl_fetch.h"
#include "web_engine/json_events.h"
#include "web_engine/sources/catalogue.h"
#include "web_engine/text/text_utils.h"
#include "base/utf8.h"

namespace {

using json = nlohmann::json;

constexpr const char* UPDATER_USER_AGENT = "Nimbra-Handheld-Updater";
constexpr const char* DEFAULT_NOTES = "Trình duyệt web siêu nhẹ tối ưu cho TrimUI";
constexpr std::size_t MAX_ERROR_BYTES = 240;

// One member of a catalogue entry: absent, a string, or present with another type.
struct Member {
    bool present = false;
    std::optional<std::string> text;
};

struct Entry {
    Member id, name, version, size, download_url, tagline, description;
};

// Reads a catalogue answer as the parser goes, keeping only the first entry of the "apps" array
// whose id is this program's. Nothing else is stored, so neither the size nor the nesting of the
// rest of the answer costs memory. Members named twice take their last value, as a parsed tree
// would.
class CatalogueScan final : public json::json_sax_t {
public:
    bool root_object = false;
    bool apps_array = false;     // the (last) "apps" member is an array
    std::optional<Entry> found;  // its first entry with the id "nimbra"
    std::string error;

    bool null() override { return place(Kind::Other, nullptr); }
    bool boolean(bool) override { return place(Kind::Other, nullptr); }
    bool number_integer(number_integer_t) override { return place(Kind::Other, nullptr); }
    bool number_unsigned(number_unsigned_t) override { return place(Kind::Other, nullptr); }
    bool number_float(number_float_t, const string_t&) override { return place(Kind::Other, nullptr); }
    bool string(string_t& text) override { return place(Kind::Other, &text); }
    bool binary(binary_t&) override { return place(Kind::Other, nullptr); }
    bool start_object(std::size_t) override { return open(Kind::Object); }
    bool start_array(std::size_t) override { return open(Kind::Array); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ == 1) root_key_ = name;
        if (depth_ == 3) entry_key_ = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        error = e.what();
        // The library's "[json.exception.parse_error.101] " tag means nothing to a reader.
        if (error.starts_with("[json.exception.")) error.erase(0, error.find("] ") + 2);
        // The description quotes the text it stopped at, which may be most of the answer.
        error.resize(floor_char_boundary(error, MAX_ERROR_BYTES));
        return false;
    }

private:
    enum class Kind { Object, Array, Other };

    bool open(Kind kind) {
        place(kind, nullptr);
        ++depth_;
        return true;
    }

    bool close() {
        --depth_;
        if (depth_ == 2 && in_entry_) {
            in_entry_ = false;
            if (!found && entry_.id.text == "nimbra") found = std::move(entry_);
        }
        if (depth_ == 1) in_apps_ = false;
        return true;
    }

    // Notes a value (or the container about to open) at the current depth.
    bool place(Kind kind, const std::string* text) {
        if (depth_ == 0) {
            root_object = kind == Kind::Object;
        } else if (depth_ == 1 && root_object && root_key_ == "apps") {
            apps_array = in_apps_ = kind == Kind::Array;
            found.reset();
        } else if (depth_ == 2 && in_apps_ && kind == Kind::Object) {
            entry_ = Entry{};
            in_entry_ = true;
        } else if (depth_ == 3 && in_entry_) {
            if (Member* member = entry_member()) *member = Member{true, text ? std::optional(*text) : std::nullopt};
        }
        return true;
    }

    Member* entry_member() {
        const std::pair<const char*, Member Entry::*> members[] = {
            {"id", &Entry::id},           {"name", &Entry::name},
            {"version", &Entry::version}, {"size", &Entry::size},
            {"downloadUrl", &Entry::download_url}, {"tagline", &Entry::tagline},
            {"description", &Entry::description}};
        for (const auto& [name, member] : members) {
            if (entry_key_ == name) return &(entry_.*member);
        }
        return nullptr;
    }

    std::size_t depth_ = 0;  // containers open around the next value
    std::string root_key_;   // the last member name of the root object
    std::string entry_key_;  // the last member name of the entry being read
    bool in_apps_ = false;
    bool in_entry_ = false;
    Entry entry_;
};

std::string text_or(const Member& member, const char* fallback) { return member.text ? *member.text : fallback; }

std::vector<std::uint32_t> version_parts(std::string_view text) {
    std::vector<std::uint32_t> parts;
    for (;;) {
        const std::size_t dot = text.find('.');
        const auto value = parse_decimal_u64(text.substr(0, dot));
        if (value && *value <= std::numeric_limits<std::uint32_t>::max()) {
            parts.push_back(static_cast<std::uint32_t>(*value));
        }
        if (dot == std::string_view::npos) return parts;
        text.remove_prefix(dot + 1);
    }
}

}  // namespace

bool is_newer_version(std::string_view remote) {
    while (remote.starts_with('v')) remote.remove_prefix(1);
    const std::vector<std::uint32_t> theirs = version_parts(remote);
    const std::vector<std::uint32_t> ours = version_parts(CURRENT_VERSION);
    for (std::size_t i = 0; i < theirs.size() && i < ours.size(); ++i) {
        if (theirs[i] != ours[i]) return theirs[i] > ours[i];
    }
    return theirs.size() > ours.size();
}

Result<UpdateInfo> read_catalogue(std::string_view answer) {
    CatalogueScan scan;
    const std::string text = to_valid_utf8(answer);
    if (!parse_json_events(text, scan)) return Result<UpdateInfo>::fail("Lỗi dữ liệu JSON từ máy chủ: " + scan.error);
    if (!scan.root_object || !scan.apps_array) {
        return Result<UpdateInfo>::fail(std::string("Dữ liệu danh mục ứng dụng không hợp lệ từ ") + CATALOGUE_HOST);
    }
    if (!scan.found) {
        return Result<UpdateInfo>::fail(std::string("Không tìm thấy ứng dụng 'nimbra' trong kho ") + CATALOGUE_HOST);
    }
    const Entry& entry = *scan.found;
    UpdateInfo info;
    info.app_id = "nimbra";
    info.name = text_or(entry.name, "Nimbra");
    info.version = text_or(entry.version, "1.0.0");
    info.size = text_or(entry.size, "1.8 MB");
    info.download_url = text_or(entry.download_url, DEFAULT_DOWNLOAD_URL);
    // Whatever this address serves is installed as our own code: https only.
    if (!info.download_url.starts_with("https://")) {
        return Result<UpdateInfo>::fail(std::string("Dữ liệu danh mục ứng dụng không hợp lệ từ ") + CATALOGUE_HOST);
    }
    // "tagline" decides whenever it is there, even when it is not text.
    info.notes = text_or(entry.tagline.present ? entry.tagline : entry.description, DEFAULT_NOTES);
    info.is_newer = is_newer_version(info.version);
    return Result<UpdateInfo>::ok(std::move(info));
}

Result<UpdateInfo> check_update() {
    std::fprintf(stderr, "[Updater] Checking update from: %s\n", CATALOGUE_URL);
    // The package this points to is installed as our own code: certificates are checked here,
    // and only https is spoken, redirects included.
    const auto run = capture_url({"-sL", "--max-time", "8", "-A", UPDATER_USER_AGENT, HTTPS_ONLY[0], HTTPS_ONLY[1],
                                  HTTPS_ONLY[2], HTTPS_ONLY[3]},
                                 CATALOGUE_URL);
    if (!run) return Result<UpdateInfo>::fail("Không thể chạy curl: " + run.error);
    // A killed curl exits with a failure too: say what happened rather than blame the network.
    if (run->cut_short) return Result<UpdateInfo>::fail(std::string("Dữ liệu danh mục ứng dụng quá lớn từ ") + CATALOGUE_HOST);
    if (!run->succeeded() || run->output.empty()) {
        return Result<UpdateInfo>::fail(std::string("Không thể kết nối đến máy chủ ") + CATALOGUE_HOST);
    }
    auto info = read_catalogue(run->output);
    if (info) {
        std::fprintf(stderr, "[Updater] Remote version: %s, Current version: %s, IsNewer: %s\n", info->version.c_str(),
                     CURRENT_VERSION, info->is_newer ? "true" : "false");
    }
    return info;
}
