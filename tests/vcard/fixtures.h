#pragma once
// Small vCard texts in the shapes real programs write, each with what the reader should
// make of it (as vcard_test::describe writes it).

#include <string>
#include <vector>

namespace vcard_test {

struct Fixture {
    const char* name;
    std::string text;
    std::string expected;
};

const std::vector<Fixture>& fixtures();

// The text with every CRLF made LF.
std::string lf(const std::string& crlf);

}  // namespace vcard_test
