// Any command line (arguments separated by NUL bytes in the input) is scanned without a crash:
// the version request is seen wherever it stands, a value is only ever taken from the argument
// after its option, and any font scale that parses prints as its percentage.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "main/options.h"
#include "ui/page_lines.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::string> split_arguments(std::string_view input) {
    std::vector<std::string> args{"nimbra"};
    std::size_t start = 0;
    while (start <= input.size()) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        args.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

// Whether `value` is an argument that follows `option` somewhere on the command line.
bool follows(const std::vector<std::string>& args, std::string_view option, const std::string& value) {
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i - 1] == option && args[i] == value) return true;
    }
    return false;
}

// The footer and tools menu print scale x 100 without decimals: within half a unit of the value.
void check_percent(float scale) {
    const std::string text = font_scale_percent(scale);
    const double want = static_cast<double>(scale * 100.0f);
    if (!std::isfinite(want)) {
        require(text == "nan" || text == "-nan" || text == "inf" || text == "-inf");
        return;
    }
    require(!text.empty() && text.find_first_not_of("-0123456789") == std::string::npos);
    char* end = nullptr;
    const double printed = std::strtod(text.c_str(), &end);
    require(end == text.c_str() + text.size() && std::fabs(printed - want) <= 0.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> args = split_arguments(input);

    bool version = false;
    for (const auto& a : args) version = version || a == "-h" || a == "-v" || a == "--help" || a == "--version";
    require(wants_version(args) == version);

    const Options options = parse_options(args);
    if (options.url) require(follows(args, "--url", *options.url));
    if (options.screenshot) require(follows(args, "--screenshot", *options.screenshot));
    if (options.font_scale) check_percent(*options.font_scale);

    // Every float prints, not only those the parse gives (L1/R1 reach others).
    if (size >= sizeof(float)) {
        float scale = 0.0f;
        std::memcpy(&scale, data, sizeof scale);
        check_percent(scale);
    }
    return 0;
}
