// The main of the test programs that decode pictures: a decoders' host that has to start again
// starts this same file, which then serves as the host instead of running the tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/decode_host.h"

int main(int argc, char** argv) {
    serve_if_decode_host(std::vector<std::string>(argv, argv + argc));
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
