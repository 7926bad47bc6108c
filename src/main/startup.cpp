#include "main/startup.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/font.h"
#include "main/device_model.h"
#include "main/options.h"

namespace {

void write_banner() {
    const std::string rule(54, '=');
    std::fprintf(stderr, "%s\n %s \n %s \n%s\n", rule.c_str(),
                 "\xF0\x9F\x8C\x90 Starting Native NIMBRA (TrimUI Handheld)",
                 "Quellis \xE2\x80\xA2 Direct Framebuffer \xE2\x80\xA2 Fast Reader Mode", rule.c_str());
}

Framebuffer set_up_framebuffer(const BuildConfig& config) {
    if (config.variant == BuildVariant::Fixed) return open_framebuffer_fixed();
    const ScreenSize size = fallback_size(device_is_brick());
    return open_framebuffer_full(size.width, size.height, simulator_forced());
}

// A font that cannot be loaded leaves nothing to draw with: stop at once, without clean-up.
Font load_embedded_font() {
    auto font = load_font(embedded_font());
    if (!font) {
        std::fprintf(stderr, "Failed to load embedded font: %s\n", font.error.c_str());
        std::abort();
    }
    return *font;
}

}  // namespace

int run_program(const std::vector<std::string>& args, const BuildConfig& config) {
    write_banner();
    if (wants_version(args)) {
        std::cout << VERSION_TEXT << std::endl;
        return 0;
    }
    const Options options = parse_options(args);
    (void)options;

    Framebuffer fb = set_up_framebuffer(config);
    Font font = load_embedded_font();
    (void)font;

    std::fprintf(stderr, "[Native] Cleaning up framebuffer and exiting.\n");
    close_framebuffer(fb);
    return 0;
}
