#include "pictures/decode_sandbox.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/sanitized_build.h"

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t THIS_ARCH = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t THIS_ARCH = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
constexpr std::uint32_t THIS_ARCH = AUDIT_ARCH_ARM;
#elif defined(__i386__)
constexpr std::uint32_t THIS_ARCH = AUDIT_ARCH_I386;
#else
#error "no system-call filter for this processor"
#endif

#ifdef SECCOMP_RET_KILL_PROCESS
constexpr std::uint32_t DENY = SECCOMP_RET_KILL_PROCESS;
#else
constexpr std::uint32_t DENY = SECCOMP_RET_KILL;  // the decoding process has one thread
#endif

// What every decode needs: its file was read before the filter, so only the answer is written.
constexpr int DECODING_CALLS[] = {
    __NR_read, __NR_write, __NR_readv, __NR_writev, __NR_close, __NR_munmap, __NR_mremap, __NR_brk, __NR_madvise,
    __NR_exit, __NR_exit_group, __NR_rt_sigreturn, __NR_clock_gettime,
#ifdef __NR_gettimeofday
    __NR_gettimeofday,
#endif
#ifdef __NR_clock_gettime64
    __NR_clock_gettime64,
#endif
#ifdef __NR_sigreturn
    __NR_sigreturn,
#endif
};

// Opening a file is refused with an error rather than ending the decode: the C library's
// allocator looks at a file of /proc once when memory runs short, and a picture that needs more
// than its bound must be refused for that, not for its sandbox.
constexpr int REFUSED_CALLS[] = {
#ifdef __NR_open
    __NR_open,
#endif
    __NR_openat,
};

// Memory calls whose protection is checked: nothing may be made executable.
constexpr int PROTECTION_CALLS[] = {
#ifdef __NR_mmap
    __NR_mmap,
#endif
#ifdef __NR_mmap2
    __NR_mmap2,
#endif
    __NR_mprotect,
};

// What a sanitizer's runtime does on its way to a report (its own files, signals, its threads'
// names and stacks); never a new process.
constexpr int SANITIZER_CALLS[] = {
#ifdef __NR_openat
    __NR_openat,
#endif
#ifdef __NR_open
    __NR_open,
#endif
#ifdef __NR_fstat
    __NR_fstat,
#endif
#ifdef __NR_fstat64
    __NR_fstat64,
#endif
#ifdef __NR_newfstatat
    __NR_newfstatat,
#endif
#ifdef __NR_fstatat64
    __NR_fstatat64,
#endif
#ifdef __NR_stat
    __NR_stat,
#endif
#ifdef __NR_readlinkat
    __NR_readlinkat,
#endif
#ifdef __NR_readlink
    __NR_readlink,
#endif
#ifdef __NR_getpid
    __NR_getpid,
#endif
#ifdef __NR_gettid
    __NR_gettid,
#endif
#ifdef __NR_tgkill
    __NR_tgkill,
#endif
#ifdef __NR_rt_sigaction
    __NR_rt_sigaction,
#endif
#ifdef __NR_rt_sigprocmask
    __NR_rt_sigprocmask,
#endif
#ifdef __NR_sigaltstack
    __NR_sigaltstack,
#endif
#ifdef __NR_prctl
    __NR_prctl,
#endif
#ifdef __NR_sched_yield
    __NR_sched_yield,
#endif
#ifdef __NR_futex
    __NR_futex,
#endif
#ifdef __NR_ioctl
    __NR_ioctl,
#endif
#ifdef __NR_uname
    __NR_uname,
#endif
#ifdef __NR_getrlimit
    __NR_getrlimit,
#endif
#ifdef __NR_ugetrlimit
    __NR_ugetrlimit,
#endif
#ifdef __NR_prlimit64
    __NR_prlimit64,
#endif
#ifdef __NR_lseek
    __NR_lseek,
#endif
#ifdef __NR__llseek
    __NR__llseek,
#endif
#ifdef __NR_dup
    __NR_dup,
#endif
#ifdef __NR_dup3
    __NR_dup3,
#endif
#ifdef __NR_getrandom
    __NR_getrandom,
#endif
#ifdef __NR_pipe
    __NR_pipe,
#endif
#ifdef __NR_pipe2
    __NR_pipe2,
#endif
};

// A sanitizer's runtime would start a helper to name the places in its report: it is refused, and
// the report goes out without the names.
constexpr int REFUSED_SANITIZER_CALLS[] = {
#ifdef __NR_clone
    __NR_clone,
#endif
#ifdef __NR_clone3
    __NR_clone3,
#endif
#ifdef __NR_fork
    __NR_fork,
#endif
#ifdef __NR_vfork
    __NR_vfork,
#endif
#ifdef __NR_execve
    __NR_execve,
#endif
#ifdef __NR_execveat
    __NR_execveat,
#endif
};

void add(std::vector<sock_filter>& code, sock_filter step) { code.push_back(step); }

void load_word(std::vector<sock_filter>& code, std::size_t offset) {
    add(code, BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset)));
}

void answer_if_call(std::vector<sock_filter>& code, int call, std::uint32_t answer) {
    add(code, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    add(code, BPF_STMT(BPF_RET | BPF_K, answer));
}

void allow_if_call(std::vector<sock_filter>& code, int call) { answer_if_call(code, call, SECCOMP_RET_ALLOW); }

// The call is allowed when its protection (third argument; the low word on these little-endian
// processors) does not ask for execution.
void allow_if_not_executable(std::vector<sock_filter>& code, int call) {
    add(code, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 4));
    load_word(code, offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t));
    add(code, BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, PROT_EXEC, 0, 1));
    add(code, BPF_STMT(BPF_RET | BPF_K, DENY));
    add(code, BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
}

std::vector<sock_filter> decode_filter() {
    std::vector<sock_filter> code;
    load_word(code, offsetof(seccomp_data, arch));
    add(code, BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, THIS_ARCH, 1, 0));
    add(code, BPF_STMT(BPF_RET | BPF_K, DENY));
    load_word(code, offsetof(seccomp_data, nr));
#if defined(__x86_64__)
    // The x32 calls share this architecture's tag.
    add(code, BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
    add(code, BPF_STMT(BPF_RET | BPF_K, DENY));
#endif
    for (const int call : DECODING_CALLS) allow_if_call(code, call);
    if (SANITIZED_BUILD) {
        for (const int call : SANITIZER_CALLS) allow_if_call(code, call);
        for (const int call : REFUSED_SANITIZER_CALLS) answer_if_call(code, call, SECCOMP_RET_ERRNO | EPERM);
    }
    for (const int call : REFUSED_CALLS) answer_if_call(code, call, SECCOMP_RET_ERRNO | EACCES);
    for (const int call : PROTECTION_CALLS) {
        allow_if_not_executable(code, call);
        load_word(code, offsetof(seccomp_data, nr));  // the check loaded the argument
    }
    add(code, BPF_STMT(BPF_RET | BPF_K, DENY));
    return code;
}

}  // namespace

int enter_decode_sandbox() {
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return errno;
    std::vector<sock_filter> code = decode_filter();
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) return errno;
    return 0;
}

int sandbox_signal() { return SIGSYS; }
