// Any catalogue answer gives this program's entry or one of the check's error texts, without a
// crash; any text is a version the comparison can read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "web_engine/sources/catalogue.h"
#include "web_engine/sources/update_check.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool known_failure(const std::string& error) {
    const std::string host = CATALOGUE_HOST;
    return error.starts_with("Lỗi dữ liệu JSON từ máy chủ: ") ||
           error == "Dữ liệu danh mục ứng dụng không hợp lệ từ " + host ||
           error == "Không tìm thấy ứng dụng 'nimbra' trong kho " + host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    const auto info = read_catalogue(answer);
    if (info) {
        require(info->app_id == "nimbra");
        require(info->is_newer == is_newer_version(info->version));
    } else {
        require(known_failure(info.error));
    }
    // Leading "v"s never change the answer.
    require(is_newer_version(answer) == is_newer_version("v" + std::string(answer)));
    return 0;
}
