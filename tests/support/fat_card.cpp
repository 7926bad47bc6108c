#include "support/fat_card.h"

#include <unistd.h>

#include <cstdlib>

namespace {

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

FatCard::FatCard(const std::string& folder, const std::string& image) : folder_(folder) {
    if (geteuid() != 0 || !run("truncate -s 32M '" + image + "' && mkfs.vfat '" + image + "'")) return;
    mounted = run("mount -t vfat -o loop '" + image + "' '" + folder + "'");
}

FatCard::~FatCard() {
    if (mounted) run("umount '" + folder_ + "'");
}
