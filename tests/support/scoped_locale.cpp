/*
 * Switches the process's locale and puts it back on destruction, compiling the locale first if
 * setlocale refuses it. The constructor tries the name as it is, then builds it into a temp
 * folder, points LOCPATH there and tries once more; isSet tells how that ended.
 */
#include "tests/support/scoped_locale.h"

#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {
namespace {

bool run(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
}

}  // namespace

// Copied into a string, since a later setlocale call may overwrite the returned text.
ScopedLocale::ScopedLocale(const std::string& name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    if (const char* path = std::getenv("LOCPATH")) previousLocPath_ = path;
    set_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    // For tr_TR.UTF-8 the dot is at 5: source tr_TR, charmap UTF-8; without a dot no build is
    // tried.
    const std::size_t dot = name.find('.');
    if (set_ || dot == std::string::npos) return;
    made_ = std::make_unique<TempDir>();
    // localedef warns of what a locale leaves undefined and still writes it: its status
    // says little, whether the locale then opens says all.
    run({"localedef", "-i", name.substr(0, dot), "-f", name.substr(dot + 1), (*made_ / name).string()});
    ::setenv("LOCPATH", made_->path().c_str(), 1);
    set_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

ScopedLocale::~ScopedLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    if (previousLocPath_) ::setenv("LOCPATH", previousLocPath_->c_str(), 1);
    else if (made_) ::unsetenv("LOCPATH");
}

}  // namespace testing_support
