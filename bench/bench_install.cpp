// The update installer: a whole install of a 2 MB package of 50 files over an installed program
// (staging, journal, moves, clean-up; in RAM and on the disk), once over an older program of two
// files and once over one that has every file of the package (each kept until the install is
// complete: a copy where the card has no hard links, as on FAT; run the benchmark under
// tests/support's no-hard-links to measure that), and the start-up check when no install is
// pending. Each figure is also given as a multiple of a memcpy measured in the same
// run: of the package's 2 MB for the install, of one 4 KiB page for the start-up check.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "main/install/update_install.h"
#include "main/install/zip_builder.h"
#include "memset_baseline.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FILES = 50;
constexpr std::size_t PACKAGE_BYTES = 2u << 20;

// Half the files compress (text), half do not (binary data), as in a release.
std::string file_name(std::size_t i) {
    return i == 0 ? "launch.sh" : (i < 10 ? "bin/tool" : "res/data") + std::to_string(i);
}

std::string package() {
    std::mt19937_64 rng(7);
    std::vector<ZipItem> items;
    for (std::size_t i = 0; i < FILES; ++i) {
        std::string data(PACKAGE_BYTES / FILES, '\0');
        for (char& c : data) c = i % 2 ? static_cast<char>(rng()) : static_cast<char>('a' + rng() % 8);
        items.push_back(unix_file(file_name(i), std::move(data), 0100644, i % 2 == 0));
    }
    return build_zip(items);
}

void write(const std::string& path, const std::string& data) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

void install(benchmark::State& state, const std::string& base, bool replaces_all) {
    const std::string root = base + "/nimbra-bench-install";
    const std::string app = root + "/Apps/nimbra";
    const std::string zip = root + "/update.zip";
    fs::remove_all(root);
    const std::string bytes = package();
    write(zip, bytes);
    const double copy_ns = memcpy_ns(PACKAGE_BYTES);
    std::freopen("/dev/null", "w", stderr);  // the installer's log lines
    double total_ns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(app);
        const std::string old_file(replaces_all ? PACKAGE_BYTES / FILES : 3, 'o');
        for (std::size_t i = 0; i < (replaces_all ? FILES : 2); ++i) write(app + "/" + file_name(i), old_file);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const auto error = extract_package(zip, app);
        total_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        if (error) state.SkipWithError(error->c_str());
    }
    state.counters["memcpy_2MB_us"] = copy_ns / 1000.0;
    state.counters["x_memcpy"] = total_ns / static_cast<double>(state.iterations()) / copy_ns;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    fs::remove_all(root);
}

void BM_InstallInRam(benchmark::State& state) { install(state, "/dev/shm", false); }
void BM_InstallOnDisk(benchmark::State& state) { install(state, fs::temp_directory_path().string(), false); }
void BM_ReplaceAllInRam(benchmark::State& state) { install(state, "/dev/shm", true); }
void BM_ReplaceAllOnDisk(benchmark::State& state) { install(state, fs::temp_directory_path().string(), true); }

// The check every start makes: no staging folder, one failed stat.
void BM_StartupCheckNothingPending(benchmark::State& state) {
    const double page_ns = memcpy_ns(4096);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) recover_install(APP_DIR);
    state.counters["memcpy_4KiB_ns"] = page_ns;
    state.counters["x_memcpy_4KiB"] = per_iteration_ns(state, start) / page_ns;
}

}  // namespace

BENCHMARK(BM_InstallInRam)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_InstallOnDisk)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReplaceAllInRam)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_ReplaceAllOnDisk)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartupCheckNothingPending);
