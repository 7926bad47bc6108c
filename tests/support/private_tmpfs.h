#pragma once
#include <functional>
#include <optional>
#include <string>

// Runs `body` in a child process with its own user and mount namespaces and a fresh tmpfs
// (mounted with `options`, such as "size=64k,nr_inodes=20" or "inode64") over `folder`, which
// must exist. Returns what `body` returned ("" for success, else what went wrong), or none when
// this machine cannot make the namespaces or the mount.
std::optional<std::string> in_private_tmpfs(const std::string& folder, const std::string& options,
                                            const std::function<std::string()>& body);
