/*
 * Builds one very large HTML news page for tests from a fixed pool of sentences, and the same
 * number and shape always give the same bytes. long_article_page joins a head full of styles and
 * an inline JSON state, a navigation menu, the article body, a comment section and a run of
 * tracker scripts. It grows each part until the page's total length passes the mark that
 * ArticleShape sets for that part. All randomness comes from one small generator seeded from the
 * part number. Every size check measures the whole page built so far, not the part alone.
 */
#include "long_article_site.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace {

// Every text on the page is drawn from this pool. Several sentences hold double quotes, which is
// why json_text escapes them.
constexpr std::array<std::string_view, 12> SENTENCES = {
    "Dọc theo những con kênh nhỏ của miền Tây, người dân vẫn giữ thói quen họp chợ từ lúc trời chưa sáng.",
    "Theo số liệu của Sở Nông nghiệp, diện tích lúa bị nhiễm mặn năm nay đã giảm gần một phần ba so với năm trước.",
    "Ông Nguyễn Văn Tám, 67 tuổi, kể rằng cả đời ông chưa từng thấy nước sông xuống thấp như mùa khô vừa qua.",
    "Các nhà khoa học cho rằng việc khai thác cát quá mức ở thượng nguồn là một trong những nguyên nhân chính.",
    "Chính quyền địa phương đã lắp thêm hàng chục trạm đo độ mặn tự động, gửi cảnh báo qua tin nhắn cho nông dân.",
    "Nhiều hộ gia đình chuyển sang nuôi tôm xen lúa, một mô hình từng bị xem là liều lĩnh cách đây mười năm.",
    "\"Chúng tôi không thể chống lại thiên nhiên, chỉ có thể học cách sống cùng nó\", bà Lê Thị Hoa nói.",
    "Chi phí cho mỗi héc-ta theo mô hình mới cao hơn khoảng 15%, nhưng lợi nhuận có thể gấp đôi nếu được mùa.",
    "Con đường đất dẫn vào ấp được trải nhựa từ năm 2021, giúp thương lái vào tận ruộng thu mua nông sản.",
    "Những chiếc ghe chở đầy trái cây nối đuôi nhau trên sông, tiếng máy nổ vang cả một khúc quanh.",
    "Đến cuối năm, tỉnh dự kiến hoàn thành thêm ba cống ngăn mặn lớn với tổng vốn gần 2.000 tỷ đồng.",
    "Trẻ em trong xóm vẫn bơi xuồng đi học mỗi sáng, áo trắng phơi màu nắng sớm trên mặt nước.",
};

// Linear congruential generator whose whole state is one 32-bit word that wraps on overflow, so a
// seed fixes the whole sequence.
struct Random {
    std::uint32_t state;
    std::uint32_t next(std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        // Only bits 16 to 31 of the state are used, so a result is also always below 65536.
        return (state >> 16) % below;
    }
};

// The text as it stands inside a JSON string.
std::string json_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Only quotes and backslashes are escaped. Every other byte, including multi-byte UTF-8,
        // is copied as it is.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The head alone is large, with 1500 CSS rules and a 3000-entry comment array. It counts toward
// story_bytes in long_article_page.
std::string head(int number) {
    const std::string n = std::to_string(number);
    std::string html = "<!DOCTYPE html><html lang=\"vi\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                       "content=\"width=device-width, initial-scale=1\"><title>Phóng sự Mekong kỳ " + n +
                       ": Sống chung với mặn - Báo Tin Tức</title><meta name=\"description\" content=\"Kỳ " + n +
                       " của loạt phóng sự về đồng bằng sông Cửu Long trong mùa khô hạn mặn.\"><meta property=\"og:type\" "
                       "content=\"article\"><meta property=\"og:image\" content=\"https://i.tintuc-cdn.vn/2026/12/"
                       "mekong-" + n + "-cover.jpg\"><link rel=\"canonical\" href=\"https://tintuc.vn/phong-su-mekong-" +
                       n + ".html\"><script type=\"application/ld+json\">{\"@context\":\"https://schema.org\",\"@type\":"
                       "\"NewsArticle\",\"headline\":\"Phóng sự Mekong kỳ " + n + ": Sống chung với mặn\",\"datePublished\":"
                       "\"2026-12-07T06:00:00+07:00\",\"author\":{\"@type\":\"Person\",\"name\":\"Trần Minh\"}}</script><style>";
    for (int i = 0; i < 1500; ++i) {
        const std::string k = std::to_string(i);
        // Each rule repeats one class in three selectors. The bottom margin cycles through 0 to 23
        // px, so i = 50 gives 2px.
        html += ".c-" + k + "{margin:0 0 " + std::to_string(i % 24) + "px;padding:4px 8px;font:400 15px/1.6 Arial,"
                "sans-serif;color:#222}.c-" + k + ":hover{color:#9f224e}@media (max-width:767px){.c-" + k +
                "{padding:2px}}\n";
    }
    html += "</style><script>window.__APP_STATE__={\"comments\":[";
    for (int i = 0; i < 3000; ++i) {
        // The comma goes only before entries after the first, which keeps the array valid JSON.
        // Ids run from 4800000 to 4802999 and likes cycle through 0 to 96. The text cycles through
        // the pool, so entry 13 takes sentence 1.
        html += std::string(i ? "," : "") + "{\"id\":" + std::to_string(4800000 + i) + ",\"user\":\"Độc giả " +
                std::to_string(i) + "\",\"likes\":" + std::to_string(i % 97) + ",\"text\":\"" +
                json_text(SENTENCES[static_cast<std::size_t>(i) % SENTENCES.size()]) + "\"}";
    }
    return html + "]};</script></head>";
}

std::string header_menu() {
    std::string html = "<body><header class=\"header\"><nav class=\"main-nav\"><ul>";
    for (int i = 0; i < 60; ++i) {
        // Sixty category links, numbered 0 to 59 in both the address and the label.
        html += "<li><a href=\"/chuyen-muc-" + std::to_string(i) + "\">Chuyên mục " + std::to_string(i) + "</a></li>";
    }
    return html + "</ul></nav></header>";
}

// One paragraph of `bytes` to 2.25 times that, sometimes holding a link or bold words.
std::string paragraph(Random& random, std::size_t bytes) {
    // The target is bytes plus a random amount below a quarter more than bytes. With bytes 400,
    // next(500) gives 0 to 499, so the target is 400 to 899. The loop stops at the first sentence
    // that reaches the target, so a paragraph overshoots by at most one sentence with its markup,
    // plus the closing tag.
    const std::size_t target = bytes + random.next(static_cast<std::uint32_t>(bytes * 5 / 4));
    std::string text = "<p class=\"Normal\">";
    while (text.size() < target) {
        const std::string sentence(SENTENCES[random.next(SENTENCES.size())]);
        // About one sentence in eight becomes a tag link numbered 0 to 89, one in eight is bold,
        // and the rest stay plain.
        switch (random.next(8)) {
            case 0: text += "<a href=\"/tag/dong-bang-" + std::to_string(random.next(90)) + "\">" + sentence + "</a> "; break;
            case 1: text += "<strong>" + sentence + "</strong> "; break;
            default: text += sentence + " "; break;
        }
    }
    return text + "</p>";
}

// Image addresses are built from the part number and the paragraph index, so each picture has its
// own name. Each has 680- and 1360-pixel WebP sources and a 680-pixel JPEG fallback.
std::string figure(int number, int index) {
    const std::string name = "https://i.tintuc-cdn.vn/2026/12/mekong-" + std::to_string(number) + "-" +
                             std::to_string(index);
    return "<figure class=\"tplCaption\"><picture><source srcset=\"" + name + "-w680.webp 1x, " + name +
           "-w1360.webp 2x\" type=\"image/webp\"><img itemprop=\"contentUrl\" loading=\"lazy\" src=\"" + name +
           "-w680.jpg\" data-src=\"" + name + "-w680.jpg\" alt=\"Ghe thuyền trên kênh, ảnh " + std::to_string(index) +
           "\" width=\"680\" height=\"408\"></picture><figcaption class=\"Image\">Người dân chở nông sản ra chợ "
           "nổi. Ảnh: Trần Minh</figcaption></figure>";
}

}  // namespace

std::string long_article_page(int number, const ArticleShape& shape, const std::string& next_address,
                              const std::string& comments_address) {
    const std::size_t bytes = shape.page_bytes;
    // Multiplying by 2654435761 and wrapping to 32 bits spreads consecutive part numbers across
    // the seed range. Part 0 seeds 0, which still gives a sequence because every step adds 12345.
    Random random{static_cast<std::uint32_t>(number) * 2654435761u};
    std::string html = head(number) + header_menu();
    // next_address and comments_address go into the href attributes exactly as given, with no
    // escaping. The comment count shown is 100 plus the part number.
    html += "<main><article class=\"article\"><h1 class=\"title-detail\">Phóng sự Mekong kỳ " + std::to_string(number) +
            ": Sống chung với mặn</h1><div class=\"series-nav\"><a class=\"next\" href=\"" + next_address +
            "\">Đọc tiếp kỳ " + std::to_string(number + 1) + ": Những cánh đồng tôm lúa</a> <a class=\"comments\" "
            "href=\"" + comments_address + "\">Bình luận (" + std::to_string(100 + number) + ")</a></div>"
            "<p class=\"description\">Kỳ " + std::to_string(number) + " của loạt phóng sự về đồng bằng sông Cửu "
            "Long trong mùa khô hạn mặn.</p>";
    // The loop compares the whole page so far, head included. If the head and menu already pass
    // story_bytes, no paragraph is written.
    for (int i = 0; html.size() < shape.story_bytes; ++i) {
        // A sub-heading comes before every twelfth paragraph: i = 11 gives part 1 and i = 23 gives
        // part 2.
        if (i % 12 == 11) html += "<h2>Phần " + std::to_string(i / 12 + 1) + ": Trên những con kênh</h2>";
        // A picture comes before paragraphs 3, 10, 17 and so on, one paragraph in seven.
        if (i % 7 == 3) html += figure(number, i);
        html += paragraph(random, shape.paragraph_bytes);
    }
    html += "</article><section class=\"comments\"><h3>Ý kiến bạn đọc</h3>";
    // Comments fill the page to the midpoint between story_bytes and page_bytes. With 1,000,000
    // and 1,600,000, they stop once the page passes 1,300,000 bytes. Each comment takes two
    // sentences from the same generator, continuing the sequence the story used.
    for (int i = 0; html.size() < shape.story_bytes + (bytes - shape.story_bytes) / 2; ++i) {
        html += "<div class=\"comment-item\"><span class=\"name\">Độc giả " + std::to_string(i) + "</span><p "
                "class=\"full_content\">" + std::string(SENTENCES[random.next(SENTENCES.size())]) + " " +
                std::string(SENTENCES[random.next(SENTENCES.size())]) + "</p><a href=\"#\" class=\"like\">Thích</a>"
                "</div>";
    }
    html += "</section></main><footer class=\"footer\"><p>© Báo Tin Tức. Giấy phép số 123/GP-BTTTT.</p></footer>";
    // Tracker scripts fill the rest of the page, and each takes two new draws from the generator.
    // The page ends at most one script block, plus the closing tags, past page_bytes.
    while (html.size() < bytes) {
        html += "<script>(function(w,d){w.dataLayer=w.dataLayer||[];w.dataLayer.push({event:'view',section:'phong-su',"
                "id:" + std::to_string(random.next(1000000)) + "});var s=d.createElement('script');s.async=1;"
                "s.src='https://ads.tintuc-cdn.vn/tag.js?z=" + std::to_string(random.next(100000)) +
                "';d.head.appendChild(s);})(window,document);</script>\n";
    }
    return html + "</body></html>";
}
