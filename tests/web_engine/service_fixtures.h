#pragma once
#include <string>

#include "support/fake_curl.h"

// Small answers of the outside services, kept under tests/fixtures/services.
inline std::string service_fixture(const std::string& name) {
    return read_file(std::string(NIMBRA_TEST_FIXTURES_DIR) + "/services/" + name);
}
