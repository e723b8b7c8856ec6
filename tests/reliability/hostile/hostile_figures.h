#pragma once
// One figure line per check, in the form the reliability report collects.

#include <iostream>
#include <string>

namespace hostile {

inline void figure(const std::string& what, int runs, int failures, const std::string& note) {
    std::cout << "FIGURE | hostile | " << what << " | " << runs << " | " << failures << " | " << note << std::endl;
}

}  // namespace hostile
