#include "web_engine/error_page.h"

#include <string>

#include "web_engine/page_blocks.h"
#include "web_engine/text_bounds.h"

Page error_page(std::string_view url) {
    return error_page(url, "Không thể trích xuất nội dung văn bản từ '" + shown_address(url) +
                               "'. Trang web này có thể yêu cầu môi trường trình duyệt đầy đủ, "
                               "hoặc máy chủ từ chối kết nối.");
}

// An address too long to be fetched is shown, and searched for, cut to a few lines.
Page error_page(std::string_view url, std::string reason) {
    const std::string u = shown_address(url);
    Page page;
    page.title = u;
    page.url = "via://" + u;
    page.site = std::string(INTERNAL_SITE);
    page.is_error = true;
    page.blocks.push_back(text_block(BlockKind::Title, "Không thể tải trang"));
    page.blocks.push_back(text_block(BlockKind::Meta, "Thông báo kết nối • " + u));
    page.blocks.push_back(text_block(BlockKind::Paragraph, std::move(reason)));
    page.blocks.push_back(text_block(BlockKind::Heading, "Hướng dẫn thao tác"));
    page.blocks.push_back(link_block("Tìm kiếm thông tin '" + u + "' trên Google Việt Nam",
                                     "search:" + u));
    page.blocks.push_back(text_block(BlockKind::Bullet, "Nhấn [B] để quay lại màn hình Trang chủ."));
    page.blocks.push_back(
        text_block(BlockKind::Bullet, "Nhấn [X] để nhập lại địa chỉ URL hoặc từ khóa tìm kiếm mới."));
    page.blocks.push_back(text_block(BlockKind::Bullet, "Nhấn [Y] để thử tải lại trang web này."));
    return page;
}
