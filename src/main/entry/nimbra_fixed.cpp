/*
 * Fixed-variant entry point, run with 24-byte input records.
 */
#include <string>
#include <vector>

#include "main/startup.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return run_program(args, BuildConfig{BuildVariant::Fixed, 24});
}
