/*
 * Decides whether an address is a download and fills a download request for it. It drops an
 * optional dl: or download: marker and takes the file name from the last path segment. That name's
 * extension picks a category with a folder and a label. Destinations sit under the card when it is
 * an existing folder, otherwise under the working folder; the category folder comes first and
 * /Downloads is added when it differs.
 */
#include "web_engine/sources/download_preparation.h"

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "web_engine/text/text_case.h"

namespace {

struct Category {
    std::string_view extensions;  // each between blanks, so "gz" never matches inside "tgz"
    const char* folder;
    const char* label;
};

constexpr Category CATEGORIES[] = {
    {" gb gba gbc nes sfc smc nds n64 iso chd cso cue bin pbp gen smd ", "/Roms", "Trò chơi (ROM Handheld)"},
    {" pdf cbz cbr epub mobi djvu ", "/Books", "Sách & Tài liệu (E-Book/PDF)"},
    {" mp3 wav ogg m4a aac flac opus ", "/Music", "Nhạc & Âm thanh (Audio)"},
    {" png jpg gif bmp jpeg webp ", "/Imgs", "Hình ảnh (Image)"},
    {" zip rar tar tgz bz2 7z gz xz ", "/Downloads", "Tệp nén (Archive)"},
    {" apk ipk deb sh ", "/Downloads", "Phần mềm & Ứng dụng"},
};
constexpr Category OTHER_FILES = {"", "/Downloads", "Tệp tin tải về"};

const Category& category_of(std::string_view extension) {
    // Blank-padded words keep matches whole: "gz" looks for " gz " and finds the archive row,
    // while "tgz" finds its own entry. An empty extension, or one containing a blank, goes to the
    // other files.
    if (extension.empty() || extension.find(' ') != std::string_view::npos) return OTHER_FILES;
    const std::string word = " " + std::string(extension) + " ";
    for (const Category& c : CATEGORIES) {
        if (c.extensions.find(word) != std::string_view::npos) return c;
    }
    return OTHER_FILES;
}

std::string_view without_marker(std::string_view address) {
    // 3 and 9 are the lengths of the two markers.
    if (address.starts_with("dl:")) return address.substr(3);
    if (address.starts_with("download:")) return address.substr(9);
    return address;
}

// The address up to its query, then up to its fragment.
std::string_view path_part(std::string_view address) {
    address = address.substr(0, address.find('?'));
    return address.substr(0, address.find('#'));
}

std::string fallback_name() {
    const std::time_t now = std::time(nullptr);
    // A clock that fails or reads before the epoch gives "file_0.bin".
    return "file_" + std::to_string(now > 0 ? static_cast<long long>(now) : 0) + ".bin";
}

// The last path segment when it looks like a file name. "." and ".." would name a folder, so
// they get the fallback name too.
std::string file_name_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return fallback_name();
    const std::string_view candidate = path.substr(slash + 1);
    // A segment without a dot, or a path with no slash, is not taken as a file name.
    if (candidate.find('.') == std::string_view::npos || candidate == "." || candidate == "..") {
        return fallback_name();
    }
    std::string name;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
        // Only "%20" is decoded: "My%20Game.gba" gives "My Game.gba", and other escapes stay as
        // they are.
        if (candidate.substr(i, 3) == "%20") {
            name += ' ';
            i += 2;
        } else {
            name += candidate[i];
        }
    }
    return name;
}

std::string storage_base(std::string_view card) {
    struct stat st;
    const std::string path(card);
    // A failed stat, or a card path that is not a directory, sends storage to ".".
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? path : std::string(".");
}

}  // namespace

bool is_downloadable_url(std::string_view address) {
    if (address.starts_with("dl:") || address.starts_with("download:")) return true;
    // Matching ignores case, query and fragment, so "GAME.GBA?x=1#y" counts as a download.
    const std::string lowered = lower_text(path_part(address));
    for (std::string_view extension : DOWNLOAD_EXTENSIONS) {
        if (lowered.ends_with(extension)) return true;
    }
    return false;
}

void prepare_download(std::optional<DownloadRequest>& slot, std::string_view address, std::string_view card) {
    DownloadRequest request;
    request.url = std::string(without_marker(address));
    request.file_name = file_name_of(path_part(request.url));
    const std::string lowered = lower_text(request.file_name);
    const std::size_t dot = lowered.rfind('.');
    // The extension is the text after the last dot of the lower-cased name: "a.tar.gz" gives "gz",
    // and so the archive category.
    const Category& category = category_of(dot == std::string::npos ? std::string_view() : std::string_view(lowered).substr(dot + 1));
    const std::string base = storage_base(card);
    request.folders.push_back(base + category.folder);
    // With no card folder, "x.gba" gets folders "./Roms" and "./Downloads" and dest_path
    // "./Roms/x.gba", which agrees with the default selected index 0.
    if (request.folders.front() != base + "/Downloads") request.folders.push_back(base + "/Downloads");
    request.dest_path = request.folders.front() + "/" + request.file_name;
    request.category = category.label;
    slot = std::move(request);
}
