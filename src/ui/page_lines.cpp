#include "ui/page_lines.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "graphics/canvas.h"
#include "pictures/image_cache.h"
#include "graphics/layout.h"
#include "graphics/text.h"
#include "main/app_state.h"
#include "ui/hover.h"
#include "ui/shorten_text.h"

namespace {

constexpr std::int32_t ROW_X = 44;
constexpr std::int32_t LINK_ROW_HEIGHT = 36;
constexpr std::int32_t LINK_TEXT_X = 72;
constexpr std::int32_t LINK_TEXT_OFFSET = 9;
constexpr std::int32_t LINK_TEXT_RIGHT_PAD = 12;
constexpr std::int32_t LINK_BORDER = 2;  // the highlighted outline's thickness
constexpr std::int32_t PLACEHOLDER_HEIGHT = 42;
constexpr std::int32_t PICTURE_RADIUS = 8;

// Message texts of a placeholder, without and with a caption.
constexpr std::string_view PLACEHOLDER_PLAIN = "[ẢNH] Ảnh minh họa • Nhấn [A] để tải";
constexpr std::string_view PLACEHOLDER_BEFORE = "[ẢNH] Xem: ";
constexpr std::string_view PLACEHOLDER_AFTER = " • Nhấn [A] để tải";
constexpr std::size_t PLACEHOLDER_MAX_CHARS = 46;
constexpr std::size_t PLACEHOLDER_KEEP_CHARS = 43;
// A picture fetched but not shown (refused or undecodable): pressing its row fetches it again.
constexpr std::string_view FAILED_PICTURE_NOTE = "[ẢNH] Không thể hiển thị ảnh • Nhấn [A] để tải lại";
constexpr std::int32_t FAILED_CAPTION_TOP = 48;
// A picture on its way: being fetched, or decoded.
constexpr std::string_view PICTURE_LOADING_NOTE = "Đang tải ảnh về máy... Vui lòng đợi";

// Whether picture pixel (k, r) lies outside the rounded corners of a pw x ph picture.
bool outside_corner(std::int32_t k, std::int32_t r, std::int32_t pw, std::int32_t ph) {
    const bool corner_row = r < PICTURE_RADIUS || r >= ph - PICTURE_RADIUS;
    const bool corner_col = k < PICTURE_RADIUS || k >= pw - PICTURE_RADIUS;
    if (!corner_row || !corner_col) return false;
    const std::int32_t dy = r < PICTURE_RADIUS ? PICTURE_RADIUS - r : r - ph + PICTURE_RADIUS + 1;
    const std::int32_t dx = k < PICTURE_RADIUS ? PICTURE_RADIUS - k : k - pw + PICTURE_RADIUS + 1;
    return dx * dx + dy * dy > PICTURE_RADIUS * PICTURE_RADIUS;
}

// Blends the picture into the back buffer at (ix, iy), clipped per pixel; fully transparent
// pixels leave the background, opaque ones are stored as they are.
void blit_picture(Framebuffer& fb, const CanvasImage& image, std::int32_t ix, std::int32_t iy) {
    const auto pw = static_cast<std::int32_t>(image.width);
    const auto ph = static_cast<std::int32_t>(image.height);
    const DrawBounds bounds = draw_bounds(fb);
    const auto k_begin = static_cast<std::int32_t>(std::clamp<std::int64_t>(bounds.x0 - ix, 0, pw));
    const auto k_end = static_cast<std::int32_t>(std::clamp<std::int64_t>(bounds.x1 - ix, 0, pw));
    const auto r_begin = static_cast<std::int32_t>(std::clamp<std::int64_t>(bounds.y0 - iy, 0, ph));
    const auto r_end = static_cast<std::int32_t>(std::clamp<std::int64_t>(bounds.y1 - iy, 0, ph));
    for (std::int32_t r = r_begin; r < r_end; ++r) {
        const std::uint32_t* src = image.pixels.data() + static_cast<std::size_t>(r) * image.width;
        std::uint32_t* dst = fb.back.data() + static_cast<std::size_t>(iy + r) * fb.width +
                             static_cast<std::size_t>(ix);
        const bool corner_row = r < PICTURE_RADIUS || r >= ph - PICTURE_RADIUS;
        for (std::int32_t k = k_begin; k < k_end; ++k) {
            if (corner_row && outside_corner(k, r, pw, ph)) continue;
            const std::uint32_t pixel = src[k];
            const std::uint32_t a = pixel >> 24;
            if (a == 0) continue;
            dst[k] = a == 255 ? pixel : blend_pixel(dst[k], pixel, a);
        }
    }
}

// The link text's top: 9 rows into the row, or centred in it when a large reading size would
// reach the row's bottom border from there.
std::int32_t link_text_top(const Canvas& canvas, std::int32_t top, float px) {
    const std::int32_t height = text_line_height(canvas, px);
    if (LINK_TEXT_OFFSET + height <= LINK_ROW_HEIGHT - LINK_BORDER) return top + LINK_TEXT_OFFSET;
    return top + (LINK_ROW_HEIGHT - height) / 2;
}

bool cursor_in_view(const AppState& app, const LineView& view) {
    const std::int32_t cy = cursor_pixel(app.cursor_y);
    return view.top <= cy && cy < view.bottom;
}

// The hover rule for a box of a line: only where the line shows.
bool line_hover_test(AppState& app, const LineView& view, std::int32_t x, std::int32_t y, std::int32_t w,
                     std::int32_t h, HitTarget target) {
    return cursor_in_view(app, view) && hover_test(app, x, y, w, h, std::move(target));
}

// A picture's caption, centred under it in the column, cut with "..." when wider.
void draw_caption(Canvas& canvas, const std::string& text, std::int32_t y, std::int32_t w, LineScratch& scratch) {
    fit_text_into(scratch.message, canvas, text, 13.0f, w - 108);
    const std::int32_t cw = text_width(canvas, scratch.message, 13.0f);
    draw_text(canvas, scratch.message, ROW_X + (w - 108 - cw) / 2, y, Palette::TEXT_DIM, 13.0f);
}

// The box of a picture row not showing its picture; pointing at it means "fetch the picture".
void draw_picture_box(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top, const LineView& view) {
    Framebuffer& fb = canvas.framebuffer;
    const std::int32_t bw = view.w - 108;
    if (line_hover_test(app, view, ROW_X, top, bw, PLACEHOLDER_HEIGHT, hit_index(HitKind::ImageView, line.block_index))) {
        fill_rounded_rect(fb, ROW_X, top, bw, PLACEHOLDER_HEIGHT, 8, Palette::PLACEHOLDER_HOVER);
        stroke_rounded_rect(fb, ROW_X, top, bw, PLACEHOLDER_HEIGHT, 8, 2, Palette::ACCENT);
    } else {
        fill_rounded_rect(fb, ROW_X, top, bw, PLACEHOLDER_HEIGHT, 8, Palette::PLACEHOLDER);
        stroke_rounded_rect(fb, ROW_X, top, bw, PLACEHOLDER_HEIGHT, 8, 1, Palette::PLACEHOLDER_OUTLINE);
    }
}

// The view and save buttons at the right of such a row; the view button lies inside the row's
// own box, the save button is pointed at on its own.
void draw_picture_buttons(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                          const LineView& view) {
    Framebuffer& fb = canvas.framebuffer;
    const std::int32_t w = view.w;
    fill_rounded_rect(fb, w - 218, top + 7, 74, 28, 4, Palette::BUTTON);
    stroke_rounded_rect(fb, w - 218, top + 7, 74, 28, 4, 1, Palette::ACCENT);
    draw_text(canvas, "[XEM]", w - 205, top + 13, Palette::ACCENT, 13.0f);

    const bool save_hovered = line_hover_test(app, view, w - 136, top + 7, 64, 28,
                                              hit_index(HitKind::ImageSave, line.block_index));
    fill_rounded_rect(fb, w - 136, top + 7, 64, 28, 4, save_hovered ? Palette::SAVE_HOVER : Palette::SAVE_FILL);
    stroke_rounded_rect(fb, w - 136, top + 7, 64, 28, 4, 1, Palette::GREEN_OUTLINE);
    draw_text(canvas, "[LƯU]", w - 126, top + 13, Palette::GREEN_TEXT, 13.0f);
}

}  // namespace

void draw_link_row(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                   const LineView& view, std::size_t index, LineScratch& scratch) {
    Framebuffer& fb = canvas.framebuffer;
    const std::int32_t rw = view.w - 108;
    bool highlighted = false;
    if (app.cursor_mode) {
        if (cursor_in_view(app, view) && cursor_over(app, ROW_X, top, rw, LINK_ROW_HEIGHT)) {
            app.hovered = hit_link(line.link.value_or(std::string()));
            highlighted = true;
        }
    } else {
        highlighted = app.page && index == app.page->selected_link;
    }
    std::uint32_t text_colour = Palette::TEXT_PARAGRAPH;
    if (highlighted) {
        fill_rounded_rect(fb, ROW_X, top, rw, LINK_ROW_HEIGHT, 6, Palette::BUTTON);
        stroke_rounded_rect(fb, ROW_X, top, rw, LINK_ROW_HEIGHT, 6, 2, Palette::ACCENT);
        text_colour = Palette::ACCENT;
    } else {
        fill_rounded_rect(fb, ROW_X, top, rw, LINK_ROW_HEIGHT, 6, Palette::BAR);
        stroke_rounded_rect(fb, ROW_X, top, rw, LINK_ROW_HEIGHT, 6, 1, Palette::BUTTON);
    }
    // The text stays inside the row's outline: a long one is cut with "..." before the right
    // edge, and anything still reaching past the outline (a very large size) is clipped.
    const ClipScope clip(fb, ROW_X + LINK_BORDER, top + LINK_BORDER, rw - 2 * LINK_BORDER,
                         LINK_ROW_HEIGHT - 2 * LINK_BORDER);
    draw_text(canvas, "›", 56, top + LINK_TEXT_OFFSET, Palette::ACCENT, 15.0f);
    fit_text_into(scratch.message, canvas, line.text, line.font_size,
                  ROW_X + rw - LINK_TEXT_RIGHT_PAD - LINK_TEXT_X);
    draw_text(canvas, scratch.message, LINK_TEXT_X, link_text_top(canvas, top, line.font_size), text_colour,
              line.font_size);
}

void draw_heading_line(Canvas& canvas, const DisplayLine& line, std::int32_t top, const LineView& view) {
    draw_text(canvas, line.text, ROW_X, top, line.color, line.font_size);
    // Underline: columns 44 to w - 65 inclusive, on the line's second-to-last row.
    fill_rect(canvas.framebuffer, ROW_X, top + line.height - 2, view.w - 108, 1, Palette::SEPARATOR);
}

void draw_picture_line(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                       const LineView& view, LineScratch& scratch) {
    const std::int32_t w = view.w;
    const CanvasImage* image = line.image_path ? canvas_image(canvas, *line.image_path, w - 108) : nullptr;
    if (image == nullptr || image->width < 1 || image->height < 1 ||
        image->pixels.size() < static_cast<std::size_t>(image->width) * image->height) {
        if (line.image_path && !picture_failed(canvas.image_cache, *line.image_path)) {
            // Its pixels made room and are being decoded again: the row keeps its place.
            draw_picture_loading(canvas, app, line, top, view, scratch);
        } else {
            // Laid out before it failed (its pixels made room and the file went): its row still shows.
            draw_failed_picture_line(canvas, app, line, top, view, scratch);
        }
        return;
    }
    const auto pw = static_cast<std::int32_t>(image->width);
    const auto ph = static_cast<std::int32_t>(image->height);
    const std::int32_t ix = ROW_X + (w - 108 - pw) / 2;
    const std::int32_t iy = top + 4;
    blit_picture(canvas.framebuffer, *image, ix, iy);
    stroke_rounded_rect(canvas.framebuffer, ix, iy, pw, ph, PICTURE_RADIUS, 1, Palette::SEPARATOR);
    if (!line.text.empty()) draw_caption(canvas, line.text, top + ph + 10, w, scratch);
}

std::string font_scale_percent(float font_scale) {
    // printf rounds the exact binary value to nearest with halves to even. The product is a float,
    // so its whole part has at most 39 digits.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(font_scale * 100.0f));
    return buf;
}

void placeholder_message(const std::string& caption, LineScratch& scratch) {
    std::string& full = scratch.work;
    if (caption.empty()) {
        full.assign(PLACEHOLDER_PLAIN);
    } else {
        full.assign(PLACEHOLDER_BEFORE);
        full += caption;
        full += PLACEHOLDER_AFTER;
    }
    shorten_chars_into(scratch.message, full, PLACEHOLDER_MAX_CHARS, PLACEHOLDER_KEEP_CHARS);
}

void draw_picture_loading(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                          const LineView& view, LineScratch& scratch) {
    draw_picture_box(canvas, app, line, top, view);
    draw_text(canvas, PICTURE_LOADING_NOTE, 60, top + 12, Palette::ACCENT, 14.0f);
    const PictureInfo picture = picture_info(canvas.image_cache, *line.image_path);
    const std::int32_t picture_height = picture.status == PictureStatus::Sized
                                            ? static_cast<std::int32_t>(picture.size.height)
                                            : PLACEHOLDER_HEIGHT;
    if (!line.text.empty()) draw_caption(canvas, line.text, top + picture_height + 10, view.w, scratch);
}

void draw_placeholder_line(Canvas& canvas, AppState& app, const DisplayLine& line,
                           std::int32_t top, const LineView& view, LineScratch& scratch) {
    draw_picture_box(canvas, app, line, top, view);
    if (line.image_path) {
        // Fetched, and not decoded when the page was laid out: decoded since, or asked for now
        // (its decode may have been called off when the page was left).
        if (picture_info(canvas.image_cache, *line.image_path).status == PictureStatus::Unknown) {
            canvas_image(canvas, *line.image_path, picture_fit_width(view.w - 88));
        } else {
            canvas.image_cache.layout_outdated = true;
        }
    }
    if (line.image_loading || line.image_path) {
        draw_text(canvas, PICTURE_LOADING_NOTE, 60, top + 12, Palette::ACCENT, 14.0f);
        return;
    }
    placeholder_message(line.text, scratch);
    draw_text(canvas, scratch.message, 60, top + 12, Palette::TEXT, 14.0f);
    draw_picture_buttons(canvas, app, line, top, view);
}

void draw_failed_picture_line(Canvas& canvas, AppState& app, const DisplayLine& line, std::int32_t top,
                              const LineView& view, LineScratch& scratch) {
    draw_picture_box(canvas, app, line, top, view);
    draw_text(canvas, FAILED_PICTURE_NOTE, 60, top + 12, Palette::TEXT, 14.0f);
    draw_picture_buttons(canvas, app, line, top, view);
    if (!line.text.empty()) draw_caption(canvas, line.text, top + FAILED_CAPTION_TOP, view.w, scratch);
}
