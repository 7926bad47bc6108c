#include <algorithm>
#include <array>
#include <cmath>

#include "graphics/canvas.h"
#include "pictures/image_cache.h"
#include "graphics/layout.h"
#include "graphics/numeric.h"
#include "graphics/text.h"
#include "base/utf8.h"

namespace {
using i64 = std::int64_t;

// Wraps one piece into `out`; a line feed in it is white space like any other.
class PieceWrapper {
public:
    PieceWrapper(const Canvas& canvas, std::int32_t max_width, float px, std::size_t max_lines,
                 std::vector<std::string>& out)
        : canvas_(canvas),
          max_width_(max_width),
          px_(px),
          space_width_(text_width(canvas, " ", px)),
          max_lines_(max_lines),
          out_(out) {}

    // No more lines may be emitted: the rest of the text is not looked at.
    bool full() const { return out_.size() >= max_lines_; }

    void add_word(std::string_view word) {
        const i64 ww = width_up_to(word);
        if (line_.empty()) {
            place_alone(word, ww);
            return;
        }
        const i64 candidate = lw_ + space_width_ + ww;
        if (candidate > max_width_) {
            emit(line_);
            if (full()) return;
            place_alone(word, ww);
            return;
        }
        line_ += ' ';
        line_ += word;
        lw_ = candidate;
    }

    void finish() {
        if (!line_.empty() && !full()) emit(line_);
    }

private:
    // The word's width, measured only until it passes the line: past that, every use of it only
    // needs to know that it does not fit (a 16 MB word costs no more than a line's worth).
    i64 width_up_to(std::string_view word) const {
        constexpr std::size_t CHUNK = 256;
        if (word.size() <= CHUNK) return text_width(canvas_, word, px_);
        i64 sum = 0;
        for (std::size_t i = 0; i < word.size() && sum <= max_width_;) {
            // Cut before a byte that is not a continuation byte: no character spans the cut.
            std::size_t end = std::min(i + CHUNK, word.size());
            while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) ++end;
            sum += text_width(canvas_, word.substr(i, end - i), px_);
            i = end;
        }
        return sum;
    }

    // The width of one character of a word being cut, remembered by code point: such words are
    // long, and often one character over and over.
    i64 char_width(char32_t code, std::string_view ch) {
        CachedWidth& slot = widths_[code % widths_.size()];
        if (slot.code == code) return slot.width;
        const i64 width = text_width(canvas_, ch, px_);
        slot = CachedWidth{code, width};
        return width;
    }

    void emit(std::string& line) {
        out_.push_back(std::move(line));
        line.clear();
    }

    // A word too wide for a line of its own is cut between characters; a single character wider
    // than the line still gets a line.
    void place_alone(std::string_view word, i64 ww) {
        if (ww <= max_width_) {
            line_.assign(word);
            lw_ = ww;
            return;
        }
        std::string piece;
        i64 pw = 0;
        for (std::size_t i = 0; i < word.size();) {
            const std::size_t start = i;
            const char32_t code = next_code_point(word, i);
            const std::string_view ch = word.substr(start, i - start);
            const i64 cw = char_width(code, ch);
            if (pw + cw > max_width_ && !piece.empty()) {
                emit(piece);
                if (full()) return;
                pw = 0;
            }
            piece += ch;
            pw += cw;
        }
        line_ = std::move(piece);
        lw_ = pw;
    }

    const Canvas& canvas_;
    i64 max_width_;
    float px_;
    i64 space_width_;
    std::size_t max_lines_;
    std::vector<std::string>& out_;
    // Measuring reads an ill-formed sequence as U+FFFD too, so the code point decides the width.
    struct CachedWidth {
        char32_t code = 0xFFFFFFFF;  // no character
        i64 width = 0;
    };
    std::array<CachedWidth, 64> widths_{};
    std::string line_;
    i64 lw_ = 0;
};

// Wraps one piece into `out`, which stops growing at `max_lines`. Line feeds in the piece are
// white space like any other.
void wrap_piece(const Canvas& canvas, std::string_view piece, std::int32_t max_width, float px, std::size_t max_lines,
                std::vector<std::string>& out) {
    if (out.size() >= max_lines) return;
    piece = trim_unicode_space(piece);
    if (piece.empty()) {
        out.emplace_back();
        return;
    }
    PieceWrapper wrapper(canvas, max_width, px, max_lines, out);
    std::size_t word_start = std::string_view::npos;
    for (std::size_t i = 0; i < piece.size() && !wrapper.full();) {
        const std::size_t at = i;
        const bool space = is_unicode_space(next_code_point(piece, i));
        if (space && word_start != std::string_view::npos) {
            wrapper.add_word(piece.substr(word_start, at - word_start));
            word_start = std::string_view::npos;
        } else if (!space && word_start == std::string_view::npos) {
            word_start = at;
        }
    }
    if (word_start != std::string_view::npos && !wrapper.full()) wrapper.add_word(piece.substr(word_start));
    wrapper.finish();
}

// Sizes of the reader column at one font scale.
struct Scale {
    float s = 1.0f;
    std::int32_t R(float k) const { return round_to_i32(s * k); }
    float F(float k) const { return static_cast<float>(R(k)); }
};

constexpr std::uint32_t TITLE_COLOR = Palette::ACCENT;
constexpr std::uint32_t HEADING_COLOR = Palette::TEXT_HEADING;
constexpr std::uint32_t PARAGRAPH_COLOR = Palette::TEXT_PARAGRAPH;
constexpr std::uint32_t BULLET_COLOR = Palette::TEXT_BULLET;
constexpr std::uint32_t LINK_COLOR = Palette::ACCENT;
constexpr std::uint32_t META_COLOR = Palette::TEXT_DIM;
constexpr std::uint32_t PLACEHOLDER_TEXT_COLOR = Palette::ACCENT;
// A picture that cannot be shown keeps a placeholder-sized row, and its caption a line below.
constexpr std::int32_t PLACEHOLDER_ROW_HEIGHT = 48;
constexpr std::int32_t FAILED_CAPTION_HEIGHT = 22;

struct ColumnBuilder {
    Page& page;
    Canvas& canvas;
    std::int32_t width;
    std::size_t block_index;
    std::int32_t& b;

    // Lines the page may still take.
    std::size_t room() const { return MAX_PAGE_LINES - page.lines.size(); }

    DisplayLine& add(std::string text, std::int32_t y, std::int32_t height, float size, std::uint32_t color,
                     BlockKind kind) {
        DisplayLine line;
        line.text = std::move(text);
        line.block_index = block_index;
        line.y = y;
        line.height = height;
        line.font_size = size;
        line.color = color;
        line.kind = static_cast<std::uint8_t>(kind);
        page.lines.push_back(std::move(line));
        return page.lines.back();
    }

    // Wrapped text, one line per row of `line_height`.
    void add_wrapped(std::vector<std::string> rows, std::int32_t line_height, float size, std::uint32_t color,
                     BlockKind kind) {
        for (auto& row : rows) {
            add(std::move(row), b, line_height, size, color, kind);
            b += line_height;
        }
    }

    std::vector<std::string> wrapped(const std::string& text, float px, std::int32_t narrower = 0) const {
        return wrap_text(canvas, text, width - narrower, px, room());
    }

    // A text meant for one line (a title, a meta line): its line feeds are spaces, and it wraps
    // only where the column ends.
    std::vector<std::string> wrapped_as_one_line(const std::string& text, float px) const {
        std::vector<std::string> rows;
        wrap_piece(canvas, text, width, px, room(), rows);
        return rows;
    }
};

std::vector<std::string> bullet_rows(const ColumnBuilder& col, const std::string& text, const Scale& sc) {
    auto rows = col.wrapped(text, sc.F(15), sc.R(24));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            rows[i].insert(0, "  ");
        } else if (!rows[i].starts_with("\u2022")) {
            rows[i].insert(0, "\u2022 ");
        }
    }
    return rows;
}

// A ready picture reserves its height and the caption's; one that cannot be shown keeps a
// placeholder-sized row (its note and buttons) and its caption; one not fetched yet is a
// placeholder, and so is one fetched but not yet decoded (it is asked for here, and laid out
// again when its size is known).
void layout_image_block(ColumnBuilder& col, const Block& block, const Scale& sc) {
    std::int32_t& b = col.b;
    const PictureInfo picture = block.image_loaded && block.local_path
                                    ? picture_info(col.canvas.image_cache, *block.local_path)
                                    : PictureInfo{};
    if (picture.status == PictureStatus::Unknown) {
        DisplayLine& line = col.add(block.text, b, PLACEHOLDER_ROW_HEIGHT, sc.F(14), PLACEHOLDER_TEXT_COLOR, block.kind);
        line.image_url = block.image_url;
        line.image_loading = block.image_requested;
        if (block.image_loaded && block.local_path) {
            line.image_path = block.local_path;
            want_picture(col.canvas.image_cache, *block.local_path, picture_fit_width(col.width), std::nullopt);
        }
        b += PLACEHOLDER_ROW_HEIGHT + 10;
        return;
    }
    const bool shown = picture.status == PictureStatus::Sized;
    const std::int32_t height = shown ? static_cast<std::int32_t>(picture.size.height) + (block.text.empty() ? 16 : 36)
                                      : PLACEHOLDER_ROW_HEIGHT + (block.text.empty() ? 0 : FAILED_CAPTION_HEIGHT);
    DisplayLine& line = col.add(block.text, b, height, sc.F(13), META_COLOR, block.kind);
    line.image_path = block.local_path;
    line.image_url = block.image_url;
    line.has_image = shown;
    line.picture_failed = !shown;
    b += height + (shown ? 12 : 10);
}

// Lays out one block; the page has room for at least one more line.
void layout_block(Page& page, std::size_t n, Canvas& canvas, std::int32_t width, const Scale& sc,
                  std::int32_t link_height, std::int32_t& b) {
    const Block& block = page.blocks[n];
    ColumnBuilder col{page, canvas, width, n, b};
    switch (block.kind) {
        case BlockKind::Title:
            col.add_wrapped(col.wrapped_as_one_line(block.text, sc.F(24)), sc.R(32), sc.F(24), TITLE_COLOR, block.kind);
            b += sc.R(10);
            break;
        case BlockKind::Heading:
            b += 10;
            col.add_wrapped(col.wrapped(block.text, sc.F(18)), sc.R(26), sc.F(18), HEADING_COLOR, block.kind);
            b += sc.R(6);
            break;
        case BlockKind::Paragraph:
            col.add_wrapped(col.wrapped(block.text, sc.F(16)), sc.R(24), sc.F(16), PARAGRAPH_COLOR, block.kind);
            b += sc.R(10);
            break;
        case BlockKind::Bullet:
            col.add_wrapped(bullet_rows(col, block.text, sc), sc.R(22), sc.F(15), BULLET_COLOR, block.kind);
            b += sc.R(6);
            break;
        case BlockKind::Link: {
            DisplayLine& line = col.add(block.text, b + 4, link_height, sc.F(15), LINK_COLOR, block.kind);
            line.link = block.link;
            line.is_link = true;
            b += link_height + 10;
            break;
        }
        case BlockKind::Meta:
            col.add_wrapped(col.wrapped_as_one_line(block.text, sc.F(13)), sc.R(22), sc.F(13), META_COLOR, block.kind);
            b += 4;
            break;
        case BlockKind::Image:
            layout_image_block(col, block, sc);
            break;
    }
}
}  // namespace

std::vector<std::string> wrap_text(const Canvas& canvas, std::string_view text, std::int32_t max_width, float px,
                                   std::size_t max_lines) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (out.size() < max_lines) {
        const std::size_t feed = text.find('\n', start);
        wrap_piece(canvas, text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start),
                   max_width, px, max_lines, out);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return out;
}

void layout_page(Page& page, Canvas& canvas, std::int32_t width, std::int32_t viewport_height, float font_scale) {
    page.lines.clear();
    // A scale that is not a number would make every size meaningless: read it as the default.
    Scale sc{std::isnan(font_scale) ? 1.0f : std::clamp(font_scale, 0.8f, 2.5f)};
    const std::int32_t link_height = round_to_i32(std::max(sc.s * 36.0f, 36.0f));
    std::int32_t b = 12;
    for (std::size_t n = 0; n < page.blocks.size() && page.lines.size() < MAX_PAGE_LINES; ++n) {
        layout_block(page, n, canvas, width, sc, link_height, b);
    }
    page.content_height = b + 40;
    page.max_scroll = std::max(0, b - viewport_height + 156);
}
