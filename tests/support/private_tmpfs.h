#pragma once
#include <functional>
#include <optional>
#include <string>

// Runs `body` with a fresh tmpfs (mounted with `options`, such as "size=64k,nr_inodes=20" or
// "inode64") over `folder`, which must exist, inside a private user and mount namespace.
// Returns what `body` returned ("" for success, else what went wrong), or none when this machine
// cannot make the namespace or the mount.
//
// The namespace comes from the unshare program, which starts this test program again, filtered
// to the running test (through the emulator in cross builds: a process under qemu-user has
// threads of its own, so it cannot enter a new user namespace itself). That run goes through the
// test up to the same call, mounts, runs `body` there and ends; so `body` sees the values that
// run computed, and the calls before it in the test are passed over, returning "".
std::optional<std::string> in_private_tmpfs(const std::string& folder, const std::string& options,
                                            const std::function<std::string()>& body);
