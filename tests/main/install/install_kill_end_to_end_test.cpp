// Installs killed (SIGKILL) at random moments on a card of their own, then the built program
// started as the console would: it settles the install before its first frame, says so in one
// line, and the launch script then starts a whole program, old or new.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "file_tree.h"
#include "main/install/update_install.h"
#include "support/card_without_hard_links.h"
#include "support/fake_curl.h"
#include "support/http_server.h"
#include "support/private_tmpfs.h"
#include "zip_builder.h"

namespace {

namespace fs = std::filesystem;

const std::string PROGRAM = std::string(NIMBRA_PROGRAMS).substr(0, std::string(NIMBRA_PROGRAMS).find(','));

// Enough files that a kill lands inside the install, not only before or after it.
std::string package() {
    std::vector<ZipItem> items = {
        {.name = "launch.sh", .data = "#!/bin/sh\ncd \"$(dirname \"$0\")\" && ./bin/helper && exec ./bin/nimbra\n"},
        unix_file("bin/nimbra", "#!/bin/sh\necho new version\n", 0100755),
        unix_file("bin/helper", "#!/bin/sh\ntrue\n", 0100755),
    };
    for (int i = 0; i < 300; ++i) {
        items.push_back({.name = "res/part" + std::to_string(i) + ".dat", .data = std::string(2000, 'a' + i % 26),
                         .deflate = true});
    }
    return build_zip(items);
}

// Most files of the package replace old ones, so a kill often lands while old files are kept.
void install_old(const std::string& app) {
    fs::remove_all(app);
    Tree old{{"launch.sh", {'f', 0755, "#!/bin/sh\ncd \"$(dirname \"$0\")\" && exec ./bin/nimbra\n"}},
             {"bin", {'d', 0755, ""}},
             {"bin/nimbra", {'f', 0755, "#!/bin/sh\necho old version\n"}},
             {"res", {'d', 0755, ""}}};
    for (int i = 0; i < 200; ++i) old["res/part" + std::to_string(i) + ".dat"] = {'f', 0644, "old"};
    write_tree(app, old);
}

// The install in a child process of its own, killed after `delay` (or left to finish).
void killed_install(const std::string& zip, std::chrono::microseconds delay) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::freopen("/dev/null", "w", stderr);
        extract_package(zip, APP_DIR);
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + delay;
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

std::size_t updater_lines(const std::string& log) {
    std::size_t lines = 0;
    for (std::size_t at = log.find("[Updater] "); at != std::string::npos; at = log.find("[Updater] ", at + 1)) ++lines;
    return lines;
}

void killed_installs_are_settled_by_the_next_start() {
    if (!fs::is_directory("/mnt")) GTEST_SKIP() << "no /mnt to put a card under";
    TempDir work;
    const std::string zip = work.file("update.zip");
    work.write("update.zip", package());
    const std::string shot = work.file("shot.png");
    const std::string out = work.file("launch.out");

    const auto report = in_private_tmpfs("/mnt", "size=64m", [&]() -> std::string {
        install_old(APP_DIR);
        const Tree old_tree = tree_of(APP_DIR);
        const auto start = std::chrono::steady_clock::now();
        killed_install(zip, std::chrono::seconds(30));  // not killed: how long a whole install takes
        const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        const Tree new_tree = tree_of(APP_DIR);
        if (new_tree == old_tree || fs::exists(staging_folder(APP_DIR))) return "the install itself did not work";

        std::mt19937 rng(16);
        std::string failures;
        int cut_off = 0;
        for (int round = 0; round < 16; ++round) {
            install_old(APP_DIR);
            const auto delay = std::chrono::microseconds(rng() % (whole.count() + 1));
            killed_install(zip, delay);
            const std::string installed = "/mnt/SDCARD/Apps/.nimbra.installed";  // a finished install's leftovers
            const bool pending = fs::exists(staging_folder(APP_DIR)) || fs::exists(installed);
            cut_off += pending;
            const std::string at = "killed after " + std::to_string(delay.count()) + " us: ";
            // What the console finds before anything settles it: a launch script that starts a whole program.
            const std::string started = launch_output(APP_DIR, out);
            if (started != "old version\n" && started != "new version\n") failures += at + "before the start: " + started + "; ";
            const ProgramRun run = run_built_program(PROGRAM, {"--screenshot", shot}, {"TRIMUI_SIMULATOR=1", "TRIMUI_DEVICE"});
            const Tree now = tree_of(APP_DIR);
            if (run.status != 0) failures += at + "the program failed; ";
            if (updater_lines(run.err) != (pending ? 1u : 0u)) failures += at + "log \"" + run.err + "\"; ";
            if (now != old_tree && now != new_tree) failures += at + "a mix of old and new; ";
            if (fs::exists(staging_folder(APP_DIR)) || fs::exists(installed)) failures += at + "staging left; ";
            const std::string want = now == new_tree ? "new version\n" : "old version\n";
            if (launch_output(APP_DIR, out) != want) failures += at + "the launch script does not start it; ";
        }
        if (cut_off == 0) failures += "no kill landed inside an install";
        return failures;
    });
    if (!report) GTEST_SKIP() << "no private user and mount namespace here (unshare or mount refused)";
    EXPECT_EQ(*report, "");
}

TEST(InstallKillEndToEnd, TheNextStartSettlesAKilledInstall) { killed_installs_are_settled_by_the_next_start(); }

// On a card without hard links (FAT), for the install and for the start that settles it.
TEST(InstallKillEndToEnd, WithoutHardLinksTheNextStartSettlesAKilledInstall) {
    ON_A_CARD_WITHOUT_HARD_LINKS();
    killed_installs_are_settled_by_the_next_start();
}

}  // namespace
