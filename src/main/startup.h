#pragma once
#include <string>
#include <vector>

#include "main/build_config.h"

// The whole program: start-up, the run and the exit sequence. Returns the exit status.
int run_program(const std::vector<std::string>& args, const BuildConfig& config);
