/*
 * Stores an install journal as a small text file and reads it back strictly. The text is HEADER,
 * one state byte, a newline, the length-prefixed folder lines, the replace or add lines, and then
 * END. write_journal always writes MovingIn through a synced temporary file renamed over the
 * journal. set_journal_state later rewrites only the state byte in place, which works because that
 * byte always sits at offset HEADER.size().
 */
#include "main/install/install_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "main/files.h"

namespace {

// The state byte sits at a fixed offset, right after the header.
constexpr std::string_view HEADER = "nimbra-install-journal 1\nstate ";
// The entries must end with exactly this; any byte after it makes the journal unreadable.
constexpr std::string_view END = "end\n";

// Paths are written with their length, so any byte a package name holds reads back unchanged.
void put_path(std::string& out, std::string_view tag, std::string_view path) {
    // Example: tag "add " with path a/b.sh gives "add 6:a/b.sh\n". A newline inside a path is
    // counted by the length, not taken as the line's end.
    out += tag;
    out += std::to_string(path.size());
    out += ':';
    out += path;
    out += '\n';
}

std::string journal_text(const InstallJournal& journal) {
    std::string out(HEADER);
    out += static_cast<char>(JournalState::MovingIn);
    out += '\n';
    // Folders come before files, because parse_entries reads folder lines only until the first
    // other line.
    for (const std::string& folder : journal.new_folders) put_path(out, "folder ", folder);
    for (const JournalFile& file : journal.files) put_path(out, file.had_old ? "replace " : "add ", file.path);
    out += END;
    return out;
}

// Truncates any earlier content and returns 0 or the errno of the first step that failed, so a
// close error counts only when writing and syncing succeeded.
int write_synced(const std::string& path, std::string_view text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    int error = write_all(fd, text);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Takes one "<tag><length>:<path>\n" line off the front of the text.
std::optional<std::string> take_path(std::string_view& text, std::string_view tag) {
    if (!text.starts_with(tag)) return std::nullopt;
    text.remove_prefix(tag.size());
    std::size_t length = 0;
    // Example: after the tag, "6:a/b.sh\nend\n" reads length 6 and leaves ":a/b.sh\nend\n". It
    // then checks ':' at 0 and '\n' at 7, takes a/b.sh, removes 8 bytes and leaves "end\n".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (ec != std::errc() || end == text.data()) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.starts_with(':') || text.size() < length + 2 || text[length + 1] != '\n') return std::nullopt;
    std::string path(text.substr(1, length));
    text.remove_prefix(length + 2);
    return path;
}

std::optional<InstallJournal> parse_entries(std::string_view text) {
    InstallJournal journal;
    while (text.starts_with("folder ")) {
        auto folder = take_path(text, "folder ");
        if (!folder) return std::nullopt;
        journal.new_folders.push_back(std::move(*folder));
    }
    for (;;) {
        // A line not starting with "replace " is tried as "add ". The loop ends at the first line
        // that is neither, and the rest must then be END.
        const bool replace = text.starts_with("replace ");
        auto path = take_path(text, replace ? "replace " : "add ");
        if (!path) break;
        journal.files.push_back({std::move(*path), replace});
    }
    if (text != END) return std::nullopt;
    return journal;
}

std::optional<std::string> read_whole(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[8192];
    ssize_t n;
    // Keeps reading until end of file or an error other than EINTR; n then holds 0 or that
    // failure.
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (n < 0) return std::nullopt;
    return text;
}

bool known_state(char c) {
    return c == static_cast<char>(JournalState::MovingIn) || c == static_cast<char>(JournalState::RollingBack) ||
           c == static_cast<char>(JournalState::Complete);
}

}  // namespace

int write_journal(const std::string& path, const InstallJournal& journal) {
    // The temporary sits beside the journal, so the rename stays in one folder and replaces the
    // old journal in one step.
    const std::string temporary = path + ".new";
    if (const int error = write_synced(temporary, journal_text(journal))) return error;
    if (rename(temporary.c_str(), path.c_str()) != 0) return errno;
    // The new name must be on the card before anything relies on it.
    return sync_folder(parent_folder(path));
}

std::optional<ReadJournal> read_journal(const std::string& path) {
    const auto text = read_whole(path);
    if (!text || !text->starts_with(HEADER) || text->size() < HEADER.size() + 2) return std::nullopt;
    const char state = (*text)[HEADER.size()];
    // Any byte other than the three known states makes the journal unreadable.
    if (!known_state(state) || (*text)[HEADER.size() + 1] != '\n') return std::nullopt;
    auto journal = parse_entries(std::string_view(*text).substr(HEADER.size() + 2));
    if (!journal) return std::nullopt;
    return ReadJournal{std::move(*journal), static_cast<JournalState>(state)};
}

int set_journal_state(const std::string& path, JournalState state) {
    // There is no O_CREAT, so a missing journal gives an error instead of a new one-byte file.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const char byte = static_cast<char>(state);
    const ssize_t n = pwrite(fd, &byte, 1, static_cast<off_t>(HEADER.size()));
    // A write of 0 bytes sets no errno, so it is reported as EIO.
    int error = n == 1 ? 0 : n < 0 ? errno : EIO;
    if (error == 0 && fdatasync(fd) != 0) error = errno;
    close(fd);
    return error;
}
