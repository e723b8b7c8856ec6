#pragma once
// The process's locale for a scope, as a Qt program sets the user's when it starts. A
// locale the machine has not compiled is made with localedef in a folder of its own (from
// Debian's locales package), so that a test need not depend on what was generated here.

#include "tests/support/temp_dir.h"

#include <memory>
#include <optional>
#include <string>

namespace testing_support {

class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& name);  // "tr_TR.UTF-8": tr_TR in UTF-8
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool isSet() const { return set_; }

private:
    std::string previous_;
    std::optional<std::string> previousLocPath_;
    std::unique_ptr<TempDir> made_;
    bool set_ = false;
};

}  // namespace testing_support
