// Runs the built programs as a user would and checks what they print and how they end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "support/http_server.h"

namespace {

const std::string BANNER =
    "======================================================\n"
    " \xF0\x9F\x8C\x90 Starting Native NIMBRA (TrimUI Handheld) \n"
    " Quellis \xE2\x80\xA2 Direct Framebuffer \xE2\x80\xA2 Fast Reader Mode \n"
    "======================================================\n";

std::vector<std::string> built_programs() {
    std::vector<std::string> out;
    std::stringstream ss(NIMBRA_PROGRAMS);
    std::string name;
    while (std::getline(ss, name, ',')) out.push_back(name);
    return out;
}

bool has_framebuffer_device() {
    struct stat st;
    return stat("/dev/fb0", &st) == 0;
}

bool is_full(const std::string& program) { return program == "nimbra-full"; }

TEST(Startup, VersionAndHelpAnywherePrintVersionAndTouchNoDevice) {
    const std::vector<std::vector<std::string>> arg_lists = {
        {"--version"}, {"-v"}, {"--help"}, {"-h"}, {"--url", "http://x", "--tools", "-h"}, {"--screenshot", "a.png", "--version"}};
    for (const auto& program : built_programs()) {
        for (const auto& args : arg_lists) {
            ProgramRun run = run_built_program(program, args);
            EXPECT_EQ(run.status, 0) << program << " " << args.back();
            EXPECT_EQ(run.out, "NIMBRA Native v1.2.0 for TrimUI (Direct Framebuffer & Virtual Cursor)\n") << program;
            EXPECT_EQ(run.err, BANNER) << program << " " << args.back();
        }
    }
}

TEST(Startup, WithoutDeviceRunsOnTheRamBufferAndExitsCleanly) {
    if (has_framebuffer_device()) GTEST_SKIP() << "this machine has a framebuffer device";
    for (const auto& program : built_programs()) {
        ProgramRun run = run_built_program(program, {"--bogus", "--font-scale"},
                                           {"TRIMUI_SIMULATOR", "TRIMUI_DEVICE"});
        EXPECT_EQ(run.status, 0) << program;
        EXPECT_EQ(run.out, "") << program;
        const std::string notice =
            is_full(program)
                ? "[Framebuffer] Notice: Could not open /dev/fb0 (No such file or directory (os error 2)). "
                  "Initializing Desktop Simulator mode.\n"
                : "[Framebuffer] Notice: Could not open /dev/fb0 (No such file or directory (os error 2)). "
                  "Running headless in RAM.\n";
        EXPECT_EQ(run.err.substr(0, BANNER.size()), BANNER) << program;
        EXPECT_NE(run.err.find(notice), std::string::npos) << run.err;
    }
}

TEST(Startup, FullBuildSimulatorSwitch) {
    for (const auto& program : built_programs()) {
        if (!is_full(program)) continue;
        for (const char* value : {"1", "true", "TRUE"}) {
            ProgramRun run = run_built_program(program, {}, {std::string("TRIMUI_SIMULATOR=") + value});
            EXPECT_EQ(run.status, 0);
            EXPECT_NE(run.err.find("[Framebuffer] Notice: Could not open /dev/fb0 (Forced simulator mode). "
                                   "Initializing Desktop Simulator mode.\n"),
                      std::string::npos)
                << value << "\n" << run.err;
        }
    }
}

}  // namespace
