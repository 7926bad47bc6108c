#include "web_engine/error_page.h"

#include <string>

#include "web_engine/page_blocks.h"
#include "web_engine/text_bounds.h"

namespace {

// What every error page says first: the address, shown as text, and what went wrong with it.
Page error_page_head(const std::string& shown, std::string reason) {
    Page page;
    page.title = shown;
    page.url = "via://" + shown;
    page.site = std::string(INTERNAL_SITE);
    page.is_error = true;
    page.blocks.push_back(text_block(BlockKind::Title, "Không thể tải trang"));
    page.blocks.push_back(text_block(BlockKind::Meta, "Thông báo kết nối • " + shown));
    page.blocks.push_back(text_block(BlockKind::Paragraph, std::move(reason)));
    page.blocks.push_back(text_block(BlockKind::Heading, "Hướng dẫn thao tác"));
    return page;
}

// The ways out that every error page offers.
void add_leaving_hints(Page& page) {
    page.blocks.push_back(text_block(BlockKind::Bullet, "Nhấn [B] để quay lại màn hình Trang chủ."));
    page.blocks.push_back(
        text_block(BlockKind::Bullet, "Nhấn [X] để nhập lại địa chỉ URL hoặc từ khóa tìm kiếm mới."));
}

}  // namespace

Page error_page(std::string_view url) {
    return error_page(url, "Không thể trích xuất nội dung văn bản từ '" + shown_address(url) +
                               "'. Trang web này có thể yêu cầu môi trường trình duyệt đầy đủ, "
                               "hoặc máy chủ từ chối kết nối.");
}

// An address too long to be fetched is shown, and searched for, cut to a few lines.
Page error_page(std::string_view url, std::string reason) {
    const std::string u = shown_address(url);
    Page page = error_page_head(u, std::move(reason));
    page.blocks.push_back(link_block("Tìm kiếm thông tin '" + u + "' trên Google Việt Nam", "search:" + u));
    add_leaving_hints(page);
    page.blocks.push_back(text_block(BlockKind::Bullet, "Nhấn [Y] để thử tải lại trang web này."));
    return page;
}

// Loading it again, or searching for a few lines cut from it, would find nothing either.
Page address_too_long_page(std::string_view url) {
    Page page = error_page_head(shown_address(url), "Địa chỉ này quá dài để tải (hơn " +
                                                        std::to_string(MAX_ADDRESS_BYTES / 1024) + " KB).");
    add_leaving_hints(page);
    return page;
}
