// An install cut off at any point (a kill, a full card) leaves the app folder wholly old or
// wholly new once the next start has settled it, and the launch script then starts a program
// that runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

#include "file_tree.h"
#include "main/install/install_journal.h"
#include "main/install/update_install.h"
#include "support/card_without_hard_links.h"
#include "support/fat_card.h"
#include "support/fake_curl.h"
#include "support/private_tmpfs.h"
#include "zip_builder.h"

namespace {

namespace fs = std::filesystem;

struct Killed {};

// The launch script runs the binary; the new one needs a helper only the new version has, so a
// new script over old binaries fails to start.
const std::string OLD_LAUNCH = "#!/bin/sh\ncd \"$(dirname \"$0\")\" && exec ./bin/nimbra\n";
const std::string NEW_LAUNCH = "#!/bin/sh\ncd \"$(dirname \"$0\")\" && ./bin/helper && exec ./bin/nimbra\n";

std::string package() {
    return build_zip({
        {.name = "launch.sh", .data = NEW_LAUNCH},
        unix_file("bin/nimbra", "#!/bin/sh\necho new version\n", 0100644, true),
        unix_file("bin/helper", "#!/bin/sh\ntrue\n", 0100755),
        {.name = "config.json", .data = "{\"label\":\"Nimbra 1.3\"}"},
        {.name = "res/font.ttf", .data = "new font", .deflate = true},
        {.name = "data/levels/1.txt", .data = "level one"},
        {.name = "tools/start.sh", .data = "deep script"},
        {.name = "readme.txt", .data = "new file"},
    });
}

class InstallRecovery : public testing::Test {
protected:
    void SetUp() override {
        old_umask = umask(022);
        root.write("update.zip", package());
        install_old();
        old_tree = tree_of(app);
        ASSERT_EQ(extract_package(zip, app), std::nullopt);
        new_tree = tree_of(app);
        ASSERT_NE(new_tree, old_tree);
        install_old();
    }
    void TearDown() override { umask(old_umask); }

    void install_old() {
        fs::remove_all(app);
        root.write("Apps/nimbra/launch.sh", OLD_LAUNCH);
        root.write("Apps/nimbra/bin/nimbra", "#!/bin/sh\necho old version\n");
        root.write("Apps/nimbra/config.json", "{\"label\":\"Nimbra\"}");
        root.write("Apps/nimbra/res/font.ttf", "old font");
        std::error_code ignored;  // a FAT card has no permission bits to set
        fs::permissions(app + "/launch.sh", fs::perms(0755), ignored);
        fs::permissions(app + "/bin/nimbra", fs::perms(0755), ignored);
    }

    // The steps an install takes, counted through the seam.
    std::size_t count_steps() {
        std::size_t steps = 0;
        EXPECT_EQ(extract_package(zip, app, [&] { return ++steps, 0; }), std::nullopt);
        install_old();
        return steps;
    }

    std::string launch_output() { return launch_output_of(app); }
    std::string launch_output_of(const std::string& folder) { return ::launch_output(folder, root.file("launch.out")); }

    // Installs into `app_dir` on a card that may fill up at any moment; what the card holds
    // afterwards, once started again: "old" or "new", "no room" when the old program itself did
    // not fit, or what went wrong.
    std::string install_on_full_card(const std::string& app_dir) {
        if (!write_tree(app_dir, old_tree)) return "no room";
        std::freopen("/dev/null", "w", stderr);
        const auto error = extract_package(zip, app_dir);
        const Tree after = tree_of(app_dir);
        const std::string state = after == old_tree ? "old" : after == new_tree ? "new" : "a mix of both";
        if (error && (state != "old" || error->find("(os error 28)") == std::string::npos)) {
            return "failed with \"" + *error + "\", leaving " + state;
        }
        if (!error && state != "new") return "done, leaving " + state;
        recover_install(app_dir);
        if (fs::exists(staging_folder(app_dir))) return "staging left after a start";
        if (tree_of(app_dir) != after) return "the next start changed the settled folder";
        if (launch_output_of(app_dir) != state + " version\n") return "the launch script does not start the " + state + " program";
        return state;
    }

    // Settles the app folder as the next start would; returns its one log line.
    std::string start_again() {
        testing::internal::CaptureStderr();
        recover_install(app);
        return testing::internal::GetCapturedStderr();
    }

    void expect_settled(const std::string& log, const std::string& at) {
        const Tree now = tree_of(app);
        const bool old = now == old_tree;
        EXPECT_TRUE(old || now == new_tree) << at;
        EXPECT_EQ(launch_output(), old ? "old version\n" : "new version\n") << at;
        EXPECT_TRUE(log.starts_with("[Updater] ") && log.find('\n') == log.size() - 1) << at << ": " << log;
        EXPECT_FALSE(fs::exists(staging_folder(app))) << at;
        // Settled once: a later start has nothing to do and says nothing.
        EXPECT_EQ(start_again(), "") << at;
    }

    // Killed before each step, then started again; and again with the start itself killed part-way.
    void kill_at_every_step() {
        const std::size_t steps = count_steps();
        ASSERT_GT(steps, 20u);
        for (std::size_t kill_at = 1; kill_at <= steps; ++kill_at) {
            for (std::size_t recovery_kill = 0; recovery_kill <= 2; ++recovery_kill) {
                const std::string at = "kill before step " + std::to_string(kill_at) + ", start killed at " +
                                       std::to_string(recovery_kill);
                std::size_t step = 0;
                EXPECT_THROW(extract_package(zip, app, [&]() -> int { if (++step == kill_at) throw Killed{}; return 0; }),
                             Killed) << at;
                // The journal says the install is complete, or its staging folder was already put
                // aside for removal: only the clean-up was cut off.
                const auto journal = read_journal(staging_folder(app) + "/journal");
                const bool complete = fs::exists(root.file("Apps/.nimbra.installed")) ||
                                      (journal && journal->state == JournalState::Complete);
                step = 0;
                bool killed_again = recovery_kill > 0;
                std::string log;
                if (recovery_kill > 0) {
                    testing::internal::CaptureStderr();
                    try {
                        recover_install(app, [&]() -> int { if (++step == recovery_kill) throw Killed{}; return 0; });
                        killed_again = false;  // settled before the kill came
                    } catch (const Killed&) {
                    }
                    log = testing::internal::GetCapturedStderr();
                }
                if (recovery_kill == 0 || killed_again) log = start_again();
                expect_settled(log, at);
                if (complete && recovery_kill == 0) {
                    EXPECT_EQ(log, "[Updater] The update was already complete: removed what its clean-up left\n") << at;
                }
                EXPECT_FALSE(fs::exists(root.file("Apps/.nimbra.installed"))) << at;
                install_old();
            }
        }
    }

    // Cut off before each step, before anything settles it: every path holds a whole file, old or
    // new, so the launch script starts a program that runs; and whenever the new launch script is
    // in place, so is everything it starts.
    void expect_whole_files_at_every_cut() {
        const std::size_t steps = count_steps();
        for (std::size_t kill_at = 1; kill_at <= steps; ++kill_at) {
            const std::string at = "kill before step " + std::to_string(kill_at);
            std::size_t step = 0;
            EXPECT_THROW(extract_package(zip, app, [&]() -> int { if (++step == kill_at) throw Killed{}; return 0; }),
                         Killed) << at;
            const Tree now = tree_of(app);
            for (const auto& [path, node] : old_tree) {
                const auto found = now.find(path);
                EXPECT_TRUE(found != now.end() && (found->second == node || found->second == new_tree.at(path)))
                    << at << ": " << path << (found == now.end() ? " is missing" : " is neither old nor new");
            }
            const std::string started = launch_output();
            EXPECT_TRUE(started == "old version\n" || started == "new version\n") << at << ": " << started;
            if (read_file(app + "/launch.sh") == NEW_LAUNCH) {
                EXPECT_EQ(read_file(app + "/bin/nimbra"), "#!/bin/sh\necho new version\n") << at;
                EXPECT_TRUE(fs::exists(app + "/bin/helper")) << at;
                EXPECT_EQ(read_file(app + "/config.json"), "{\"label\":\"Nimbra 1.3\"}") << at;
            }
            start_again();
            install_old();
        }
    }

    void fill_up_cards() {
        const std::string card = root.file("card");
        fs::create_directories(card);
        std::vector<std::string> limits;
        for (int inodes = 8; inodes <= 40; ++inodes) limits.push_back("nr_inodes=" + std::to_string(inodes));
        for (int pages = 4; pages <= 40; ++pages) limits.push_back("size=" + std::to_string(pages * 4) + "k");
        std::set<std::string> outcomes;
        for (const std::string& limit : limits) {
            const auto report = in_private_tmpfs(card, limit, [&] { return install_on_full_card(card + "/Apps/nimbra"); });
            if (!report) GTEST_SKIP() << "no private user and mount namespace here (unshare or mount refused)";
            EXPECT_TRUE(*report == "old" || *report == "new" || *report == "no room") << limit << ": " << *report;
            outcomes.insert(*report);
        }
        // The limits reach every phase: refused before the old program fit, during the install, and not at all.
        EXPECT_EQ(outcomes, (std::set<std::string>{"no room", "old", "new"}));
    }

    // Cut off at each step that leaves a journal, whose record is then damaged (cut short, or a
    // state byte that means nothing): the next start loses no old file, putting each back where no
    // file stands and leaving the rest where they are, says so in one line, and lets the program
    // start.
    void damage_journal_at_every_cut() {
        const std::string journal = staging_folder(app) + "/journal";
        const std::size_t steps = count_steps();
        std::size_t left_kept = 0;
        for (std::size_t kill_at = 1; kill_at <= steps; ++kill_at) {
            for (const bool cut_short : {true, false}) {
                const std::string at = "kill before step " + std::to_string(kill_at) + (cut_short ? ", cut short" : ", garbled");
                std::size_t step = 0;
                EXPECT_THROW(extract_package(zip, app, [&]() -> int { if (++step == kill_at) throw Killed{}; return 0; }),
                             Killed) << at;
                if (!fs::exists(journal)) {
                    start_again();
                    install_old();
                    continue;
                }
                std::string text = read_file(journal);
                if (cut_short) text.resize(text.size() / 2);
                else text[text.find("state ") + 6] = '?';
                // Damaged as a new file: fusefat breaks a file truncated in place and written shorter.
                fs::remove(journal);
                root.write("Apps/.nimbra.staging/journal", text);
                const std::string log = start_again();
                EXPECT_TRUE(log.starts_with("[Updater] ") && log.find('\n') == log.size() - 1) << at << ": " << log;
                for (const auto& [path, node] : old_tree) {
                    if (node.kind != 'f') continue;
                    const std::string kept = staging_folder(app) + "/old/" + path;
                    EXPECT_TRUE(read_file(app + "/" + path) == node.content ||
                                (fs::exists(kept) && read_file(kept) == node.content))
                        << at << ": the old " << path << " is lost";
                }
                EXPECT_NE(launch_output(), "launch failed") << at;
                if (fs::exists(staging_folder(app))) {
                    ++left_kept;
                    EXPECT_NE(log.find("unreadable"), std::string::npos) << at << ": " << log;
                }
                fs::remove_all(staging_folder(app));
                install_old();
            }
        }
        EXPECT_GT(left_kept, 0u);
    }

    mode_t old_umask = 0;
    // In RAM where there is a RAM folder: each install here syncs every file it writes.
    TempDir root{fs::is_directory("/dev/shm") ? "/dev/shm" : ""};
    const std::string app = root.file("Apps/nimbra");
    const std::string zip = root.file("update.zip");
    Tree old_tree, new_tree;
};

TEST_F(InstallRecovery, NothingPendingIsSilent) {
    EXPECT_EQ(start_again(), "");
    EXPECT_EQ(tree_of(app), old_tree);
}

TEST_F(InstallRecovery, KilledAtEveryStep) { kill_at_every_step(); }

// A card that refuses any one step (full, out of inodes): the install reports it and the app
// folder stays as it was; or, when the refused step came after every file was in place, the new
// version stands and the next start clears what is left.
TEST_F(InstallRecovery, RefusedAtEveryStep) {
    const std::size_t steps = count_steps();
    for (std::size_t fail_at = 1; fail_at <= steps; ++fail_at) {
        const std::string at = "no space at step " + std::to_string(fail_at);
        std::size_t step = 0;
        testing::internal::CaptureStderr();
        const auto error = extract_package(zip, app, [&] { return ++step == fail_at ? ENOSPC : 0; });
        testing::internal::GetCapturedStderr();
        if (error) {
            EXPECT_NE(error->find("No space left on device (os error 28)"), std::string::npos) << at << ": " << *error;
            EXPECT_EQ(tree_of(app), old_tree) << at;
            EXPECT_FALSE(fs::exists(staging_folder(app))) << at;
        } else {
            EXPECT_EQ(tree_of(app), new_tree) << at;
            start_again();
            EXPECT_FALSE(fs::exists(staging_folder(app))) << at;
        }
        EXPECT_NE(launch_output(), "launch failed") << at;
        install_old();
    }
}

// A real card that fills up: a tmpfs with too few blocks or inodes, from too small for the old
// program up to enough for both.
TEST_F(InstallRecovery, CardThatFillsUp) { fill_up_cards(); }

// The order of the moves: every other file is in before the entry points the console starts;
// no file is ever missing or half-written.
TEST_F(InstallRecovery, WholeFilesAndEntryPointsLastAtEveryCut) { expect_whole_files_at_every_cut(); }

// On a card without hard links (FAT, exFAT) the old files are kept by copying them: at no cut is
// a file missing, and every cut still settles wholly old or wholly new.
TEST_F(InstallRecovery, WithoutHardLinksWholeFilesAtEveryCut) {
    ON_A_CARD_WITHOUT_HARD_LINKS();
    expect_whole_files_at_every_cut();
}

TEST_F(InstallRecovery, WithoutHardLinksKilledAtEveryStep) {
    ON_A_CARD_WITHOUT_HARD_LINKS();
    kill_at_every_step();
}

TEST_F(InstallRecovery, DamagedJournalLosesNoKeptFile) { damage_journal_at_every_cut(); }

TEST_F(InstallRecovery, WithoutHardLinksDamagedJournalLosesNoKeptFile) {
    ON_A_CARD_WITHOUT_HARD_LINKS();
    damage_journal_at_every_cut();
}

TEST_F(InstallRecovery, WithoutHardLinksCardThatFillsUp) {
    ON_A_CARD_WITHOUT_HARD_LINKS();
    fill_up_cards();
}

// An install whose undoing failed too (the card refused every step from some point on) is not
// mixed with the next one: that one fails until a start has undone the first.
TEST_F(InstallRecovery, AnInstallLeftHalfUndoneBlocksTheNext) {
    const std::size_t steps = count_steps();
    std::size_t left_half_undone = 0;
    for (std::size_t from = 1; from <= steps; ++from) {
        std::size_t step = 0;
        testing::internal::CaptureStderr();
        const auto error = extract_package(zip, app, [&] { return ++step >= from ? EIO : 0; });
        if (error && fs::exists(staging_folder(app))) {
            ++left_half_undone;
            EXPECT_EQ(extract_package(zip, app, [] { return EIO; }), "Lỗi tạo thư mục: File exists (os error 17)");
        }
        testing::internal::GetCapturedStderr();
        const std::string at = "refused from step " + std::to_string(from);
        if (fs::exists(staging_folder(app))) {
            expect_settled(start_again(), at);
        } else {
            EXPECT_EQ(tree_of(app), error ? old_tree : new_tree) << at;
        }
        install_old();
    }
    EXPECT_GT(left_half_undone, 0u);
}

// A staging folder whose journal is missing, cut short or garbled, and that keeps no old file,
// is removed: the app folder is as it was.
TEST_F(InstallRecovery, StagingWithoutUsableJournalIsRemoved) {
    const std::string staging = staging_folder(app);
    for (const std::string& journal : {std::string(), std::string("nimbra-install-journal 1\nstate I\nadd 9:launch.sh\n"),
                                      std::string("garbage")}) {
        root.write("Apps/.nimbra.staging/new/launch.sh", NEW_LAUNCH);
        if (!journal.empty()) root.write("Apps/.nimbra.staging/journal", journal);
        const std::string log = start_again();
        EXPECT_EQ(log, "[Updater] Removed an update that was not installed: the app folder is as it was\n");
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_EQ(tree_of(app), old_tree);
    }
}

// Kept old files without a readable journal: one whose place is empty (as the moving aside of an
// older installer left it) goes back there; one whose place holds a file stays kept.
TEST_F(InstallRecovery, KeptFilesWithoutJournalArePutBackWhereNoFileIs) {
    const std::string staging = staging_folder(app);
    root.write("Apps/.nimbra.staging/old/launch.sh", OLD_LAUNCH);
    root.write("Apps/.nimbra.staging/old/res/font.ttf", "the font before");
    root.write("Apps/.nimbra.staging/journal", "nimbra-install-journal 1\nstate I\nreplace 9:launch.sh\n");
    fs::remove(app + "/launch.sh");
    EXPECT_EQ(start_again(), "[Updater] The record of an interrupted update is unreadable: put back 1 old files where no "
                             "file stood, left 1 in " + staging + "\n");
    EXPECT_EQ(read_file(app + "/launch.sh"), OLD_LAUNCH);
    EXPECT_EQ(read_file(staging + "/old/res/font.ttf"), "the font before");
    EXPECT_EQ(launch_output(), "old version\n");
    // Left for a person to look at: every start says so again, and no install mixes its files in.
    EXPECT_EQ(start_again(), "[Updater] The record of an interrupted update is unreadable: put back 0 old files where no "
                             "file stood, left 1 in " + staging + "\n");
    EXPECT_EQ(extract_package(zip, app), "Lỗi tạo thư mục: File exists (os error 17)");
    EXPECT_EQ(read_file(staging + "/old/res/font.ttf"), "the font before");
}

// The same on a real FAT file system, where only the staging folder's renames and copies keep
// the old files.
class InstallOnFatCard : public InstallRecovery {
protected:
    void SetUp() override {
        fs::create_directories(root.file("Apps"));
        card.emplace(root.file("Apps"), root.file("card.img"), std::chrono::seconds(120));
        if (!card->mounted) GTEST_SKIP() << "no FAT file system can be mounted here: " << card->why_not;
        InstallRecovery::SetUp();
    }
    void TearDown() override {
        InstallRecovery::TearDown();
        card.reset();
    }
    std::optional<FatCard> card;
};

TEST_F(InstallOnFatCard, WholeFilesAtEveryCut) { expect_whole_files_at_every_cut(); }
TEST_F(InstallOnFatCard, KilledAtEveryStep) { kill_at_every_step(); }
TEST_F(InstallOnFatCard, DamagedJournalLosesNoKeptFile) { damage_journal_at_every_cut(); }

}  // namespace
