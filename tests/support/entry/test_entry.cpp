// The entry point of every test program: GoogleTest's own, with the check that each test leaves
// nothing running for the next.
#include <gmock/gmock.h>

#include "support/leftovers.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    check_that_tests_end_clean();
    return RUN_ALL_TESTS();
}
