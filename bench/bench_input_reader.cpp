#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "main/input/input_devices.h"
#include "support/input_record_bytes.h"

namespace {

// One full read (16 records) as a stick being moved with a button press among the sync records:
// what a busy device hands over in one pass.
std::string busy_read(std::size_t size) {
    std::string bytes;
    for (int i = 0; bytes.size() < 16 * size; ++i) {
        switch (i % 4) {
            case 0: bytes += input_record_bytes(size, 3, 0, 1000 * i); break;        // stick x
            case 1: bytes += input_record_bytes(size, 3, 1, -1000 * i); break;       // stick y
            case 2: bytes += input_record_bytes(size, 1, 305, i % 8 == 2); break;    // A pressed, released
            default: bytes += input_record_bytes(size, 0, 0, 0); break;              // sync
        }
    }
    return bytes;
}

void BM_apply_input_records(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string bytes = busy_read(size);
    auto [tx, rx] = make_channel<Button>();
    InputState input;
    HatEdges hat;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(apply_input_records(data, bytes.size(), size, hat, input, tx));
        while (rx.try_recv()) {  // the frame loop's side, so the queue stays small
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_apply_input_records)->Arg(24)->Arg(16);

// A whole pass as the reader makes it: one read call on a FIFO standing for event0, holding a
// full read (the write that fills it is part of the loop).
void BM_read_input_pass(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string bytes = busy_read(size);
    char folder[] = "/tmp/nimbra-bench-XXXXXX";
    if (!mkdtemp(folder)) return state.SkipWithError("mkdtemp");
    const std::string device = std::string(folder) + "/event0";
    mkfifo(device.c_str(), 0600);
    {
        InputDevices devices = open_input_devices(folder, size);
        const int writer = open(device.c_str(), O_WRONLY | O_NONBLOCK);
        auto [tx, rx] = make_channel<Button>();
        InputState input;
        for (auto _ : state) {
            benchmark::DoNotOptimize(write(writer, bytes.data(), bytes.size()));
            benchmark::DoNotOptimize(read_input_pass(devices, input, tx));
            while (rx.try_recv()) {
            }
        }
        close(writer);
    }
    unlink(device.c_str());
    rmdir(folder);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_read_input_pass)->Arg(24)->Arg(16);

// The same bytes copied once, as the yardstick for the figure above.
void BM_memcpy_read(benchmark::State& state) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::string bytes = busy_read(size);
    std::vector<unsigned char> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 16);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_memcpy_read)->Arg(24)->Arg(16);

}  // namespace
