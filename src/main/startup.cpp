#include "main/startup.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "embedded_font.h"
#include "framebuffer/framebuffer.h"
#include "graphics/canvas.h"
#include "pictures/decode_host.h"
#include "graphics/font.h"
#include "graphics/layout.h"
#include "keyboard/keyboard.h"
#include "main/app_state.h"
#include "main/channel.h"
#include "main/device_model.h"
#include "main/home_content.h"
#include "main/input_reader.h"
#include "main/input_state.h"
#include "main/install/update_install.h"
#include "main/memory_policy.h"
#include "main/options.h"
#include "main/program_end.h"
#include "main/screenshot/screenshot.h"
#include "main/shell/frame_loop.h"
#include "main/shell/navigation.h"
#include "main/shell/shell.h"
#include "main/shell/spawn.h"
#include "main/shell/worker_channels.h"
#include "main/startup_actions.h"
#include "main/workers/headline_worker.h"
#include "web_engine/fetch_page.h"
#include "web_engine/sources/headlines.h"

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

// The full build reads buttons only on a real device; the fixed builds always do.
bool input_reader_wanted(const BuildConfig& config) {
    if (config.variant == BuildVariant::Fixed) return true;
    if (simulator_forced()) return false;
    struct stat st;
    return stat(FRAMEBUFFER_DEVICE, &st) == 0;
}

std::int32_t layout_width(const Framebuffer& fb) { return static_cast<std::int32_t>(fb.width) - 88; }

// Opens the start-up address before the first frame, exactly as a later visit would show it.
void open_start_page(AppState& app, Canvas& canvas, const std::string& url) {
    app.history.push_back(url);
    Page page = fetch_page(url);
    const Framebuffer& fb = canvas.framebuffer;
    layout_page(page, canvas, layout_width(fb), static_cast<std::int32_t>(fb.height), app.font_scale);
    app.page_cache.insert_or_assign(url, page);
    show_page(app, std::move(page), url);
}

// The option actions, in their fixed order; "--url" comes last so it decides the first screen.
void apply_options(const Options& options, AppState& app, Canvas& canvas) {
    if (options.font_scale) app.font_scale = *options.font_scale;
    if (options.fetch_news) {
        std::vector<NewsItem> news = fetch_headlines();
        if (!news.empty()) app.news = std::move(news);
    }
    if (options.downloads) app.screen = Screen::Downloads;
    if (options.tools) app.menu_open = true;
    if (options.check_update) apply_check_update(app);
    if (options.cursor) {
        app.cursor_mode = true;
        app.cursor_x = 180.0f;
        app.cursor_y = 200.0f;
    }
    if (options.url && !intercept_start_download(app, *options.url)) open_start_page(app, canvas, *options.url);
}

// The worker channels, the one headline fetch and the frame loop; then the first steps of the
// exit sequence: the channel ends and any pending load go before the state does.
void run_interactive(AppState& app, Canvas& canvas, Keyboard& keyboard, Receiver<Button>& buttons,
                     const InputState& input) {
    NewChannels channels = make_worker_channels();
    spawn_detached([sender = std::move(channels.headline_sender)]() mutable { headline_worker(std::move(sender)); });
    Shell shell = make_shell(app, canvas, keyboard, buttons, input, channels.loop);
    run_frame_loop(shell);
    leave_program();  // no curl goes on writing a file nobody will finish or remove

    std::fprintf(stderr, "[Native] Cleaning up framebuffer and exiting.\n");
    { WorkerChannels released = std::move(channels.loop); }
    shell.pending.reset();
}

// Everything that draws on the screen; returns before the screen itself is closed.
void run_on_screen(const Options& options, const BuildConfig& config, Framebuffer& fb) {
    Canvas canvas{load_embedded_font(), fb};

    auto [input_sender, input_receiver] = make_channel<Button>();
    auto input_state = std::make_shared<InputState>();
    if (input_reader_wanted(config)) {
        spawn_detached([sender = input_sender, input_state, size = config.input_record_size]() mutable {
            input_reader(std::move(sender), std::move(input_state), size);
        });
    }
    input_sender.reset();  // the reader holds the only sender

    Keyboard keyboard;
    AppState app = make_app_state(build_home_links(), build_default_news());
    apply_options(options, app, canvas);

    if (options.screenshot) {
        run_screenshot(canvas, app, keyboard, fb, *options.screenshot);
        return;
    }
    run_interactive(app, canvas, keyboard, input_receiver, *input_state);
}

}  // namespace

int run_program(const std::vector<std::string>& args, const BuildConfig& config) {
    open_standard_streams();
    serve_if_decode_host(args);  // the decoders' host started again runs this same file
    keep_freed_memory_for_reuse();
    write_banner();
    if (wants_version(args)) {
        std::fputs(VERSION_TEXT, stdout);
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return 0;
    }
    watch_quit_signals();
    // While the program is small and has one thread: every picture decode is forked from it.
    start_decode_host();
    const Options options = parse_options(args);
    // Before anything is drawn: an update cut off by a kill or a power cut is settled first.
    recover_install(APP_DIR);
    Framebuffer fb = set_up_framebuffer(config);
    if (fb.map != nullptr) keep_mapping_from_decoders(fb.map, fb.map_len);
    run_on_screen(options, config, fb);
    leave_program();  // done already after the frame loop; a screenshot run ends here
    close_framebuffer(fb);  // already closed by a screenshot run; closing again does nothing
    if (const int signal = quit_signal()) end_by_signal(signal);
    return 0;
}
