// The entry point of every test program: GoogleTest's own, with the check that each test leaves
// nothing running for the next. A decoders' host started again starts the running program's own
// file: a test program started so serves as the host instead of running the tests.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "pictures/decode_host.h"
#include "support/leftovers.h"

int main(int argc, char** argv) {
    serve_if_decode_host(std::vector<std::string>(argv, argv + argc));
    testing::InitGoogleMock(&argc, argv);
    check_that_tests_end_clean();
    return RUN_ALL_TESTS();
}
