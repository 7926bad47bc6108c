/*
 * Picks the status pill's text and colour from a download's state. A running download shows its
 * percent and sizes when the total is known, or only the bytes received when it is not. A finished
 * one shows a done mark with its size. Any other state shows its error message or a generic
 * failure text.
 */
#include "ui/downloads_status.h"

#include "graphics/canvas.h"
#include "web_engine/text/text_utils.h"

DownloadStatus download_status(const DownloadEntry& entry) {
    switch (entry.state) {
        case DOWNLOAD_RUNNING:
            if (entry.total > 0) {
                return {"Đang tải: " + std::to_string(entry.percent) + "% (" +
                            format_file_size(entry.received) + "/" + format_file_size(entry.total) +
                            ")",
                        Palette::ACCENT};
            }
            return {"Đang tải: " + format_file_size(entry.received), Palette::ACCENT};
        case DOWNLOAD_DONE:
            return {"✓ Hoàn tất (" + format_file_size(entry.received) + ")", Palette::GREEN_TEXT};
        default:
            return {"✕ " + entry.error.value_or("Lỗi tải"), Palette::ERROR};
    }
}
