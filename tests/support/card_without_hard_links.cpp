#include "support/card_without_hard_links.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "support/fake_curl.h"
#include "support/test_rerun.h"

namespace {

constexpr const char* INSIDE_VARIABLE = "NIMBRA_WITHOUT_HARD_LINKS";

// Whether link() fails here as the program makes it fail, and only that way.
bool links_refused() {
    TempDir dir;
    dir.write("a", "a");
    return link(dir.file("a").c_str(), dir.file("b").c_str()) != 0 && errno == EPERM;
}

}  // namespace

std::optional<std::string> run_without_hard_links() {
    if (std::getenv(INSIDE_VARIABLE)) {
        if (!links_refused()) std::abort();  // the run would prove nothing
        return std::nullopt;
    }
    TempDir tmp;
    const std::string output = tmp.file("output");
    const int status = run_this_test_again({NIMBRA_NO_HARD_LINKS}, {std::string(INSIDE_VARIABLE) + "=1"}, output);
    const std::string text = read_file(output);
    if (status == 2 && text.starts_with("no-hard-links: seccomp")) return "skipped: " + text;
    if (status == 0 && text.find("[  SKIPPED ]") != std::string::npos) return "skipped: " + text;
    if (status == 0) return "";
    constexpr std::size_t SHOWN = 4000;  // the first failures say enough
    return "exit status " + std::to_string(status) + ":\n" + text.substr(0, SHOWN);
}
