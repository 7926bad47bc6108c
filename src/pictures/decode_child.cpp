#include "pictures/decode_child.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pictures/decode_sandbox.h"
#include "base/sanitized_build.h"

namespace {

// What comes first in every answer: the pixels' size, or the failure's kind and the length of
// its reason.
struct AnswerHead {
    std::uint32_t magic;
    std::uint32_t failure_kind;  // NO_FAILURE for pixels
    std::uint32_t width;         // or the reason's length
    std::uint32_t height;
    std::int32_t unconfined;     // 0, or why the sandbox could not be entered (an error number)
};

constexpr std::uint32_t ANSWER_MAGIC = 0x4E504943;  // "NPIC"
constexpr std::uint32_t NO_FAILURE = 0xFFFFFFFF;
constexpr std::size_t MAX_REASON_BYTES = 1024;

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

void write_answer(int fd, const PictureLoad& load, int unconfined) {
    if (load.image) {
        const CanvasImage& image = *load.image;
        const AnswerHead head{ANSWER_MAGIC, NO_FAILURE, image.width, image.height, unconfined};
        if (write_all(fd, &head, sizeof head)) write_all(fd, image.pixels.data(), image.pixels.size() * 4);
        return;
    }
    const std::string reason = load.failure.reason.substr(0, MAX_REASON_BYTES);
    const AnswerHead head{ANSWER_MAGIC, static_cast<std::uint32_t>(load.failure.kind),
                          static_cast<std::uint32_t>(reason.size()), 0, unconfined};
    if (write_all(fd, &head, sizeof head)) write_all(fd, reason.data(), reason.size());
}

void set_limit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

// No core file (the working folder is the app's own, on the card), processor time bounded (a
// signal at the bound, a kill a second later), and the address space bounded so that an
// allocation past the bound fails at once. Sanitizers reserve terabytes of address space for
// their own use; there the parent's watch of the child's memory is the bound.
// Where the address space cannot be read (no /proc), the bound is what it comes to with /proc.
void bound_self(const DecodeRequest& request) {
    set_decode_memory_bound(request.memory_bytes);
    set_limit(RLIMIT_CORE, 0, 0);
    set_limit(RLIMIT_CPU, request.cpu_seconds, request.cpu_seconds + 1);
    if (!SANITIZED_BUILD) {
        const std::uint64_t now = process_memory(getpid()).address_space;
        const std::uint64_t bound = (now != 0 ? now : DECODE_CHILD_START_ADDRESS_SPACE) + request.memory_bytes;
        set_limit(RLIMIT_AS, bound, bound);
    }
}

// The file is read before the sandbox is entered; decoding touches no file.
PictureLoad load_confined(const DecodeRequest& request, int& unconfined) {
    std::vector<std::uint8_t> bytes;
    if (auto failed = read_picture_file(request.path, bytes)) return std::move(*failed);
    unconfined = enter_decode_sandbox();
    return load_picture_bytes(bytes, request.max_width, request.shown);
}

}  // namespace

void run_decode_child(const DecodeRequest& request, int answer_fd, pid_t host) {
    // Ends with its host: the program that wants the answer is gone.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != host) _exit(1);
    signal(SIGPIPE, SIG_DFL);
    bound_self(request);
    int unconfined = 0;
    const PictureLoad load = load_confined(request, unconfined);
    write_answer(answer_fd, load, unconfined);
    _exit(0);
}

std::size_t decode_answer_limit(const DecodeRequest& request) {
    const std::size_t width = request.shown ? request.shown->width
                                            : static_cast<std::size_t>(std::max(request.max_width, 1));
    const std::size_t height = request.shown ? request.shown->height : PICTURE_MAX_HEIGHT;
    return sizeof(AnswerHead) + std::max(width * height * 4, MAX_REASON_BYTES);
}

std::optional<PictureLoad> read_decode_answer(const std::string& answer, const DecodeRequest& request,
                                             int& unconfined) {
    AnswerHead head;
    if (answer.size() < sizeof head) return std::nullopt;
    std::memcpy(&head, answer.data(), sizeof head);
    const std::size_t rest = answer.size() - sizeof head;
    if (head.magic != ANSWER_MAGIC) return std::nullopt;
    unconfined = head.unconfined;
    if (head.failure_kind != NO_FAILURE) {
        if (head.failure_kind > static_cast<std::uint32_t>(PictureFailure::Kind::Postponed) || rest != head.width) {
            return std::nullopt;
        }
        return failed_picture(static_cast<PictureFailure::Kind>(head.failure_kind), answer.substr(sizeof head));
    }
    const bool fits = request.shown ? PictureSize{head.width, head.height} == *request.shown
                                    : head.width >= 1 && head.height >= 1 &&
                                          head.width <= static_cast<std::uint32_t>(std::max(request.max_width, 1)) &&
                                          head.height <= static_cast<std::uint32_t>(PICTURE_MAX_HEIGHT);
    if (!fits || rest != std::size_t{head.width} * head.height * 4) return std::nullopt;
    CanvasImage image;
    image.width = head.width;
    image.height = head.height;
    image.pixels.resize(std::size_t{head.width} * head.height);
    std::memcpy(image.pixels.data(), answer.data() + sizeof head, rest);
    return PictureLoad{std::move(image), {}};
}
