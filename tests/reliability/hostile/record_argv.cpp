// A stand-in for a desktop program (xdg-open, sh): each start writes its name and then
// every argument, each ended by a NUL, to a file of its own in $HOSTILE_CALLS. The file is
// written under another name and renamed, so that a file that is there is whole.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    const char* folder = std::getenv("HOSTILE_CALLS");
    if (!folder) return 3;
    std::string name = argv[0];
    name = name.substr(name.rfind('/') + 1);
    const std::string file = std::string(folder) + "/" + name + "." + std::to_string(getpid());
    const std::string part = file + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (!out) return 4;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = i == 0 ? name : argv[i];
        std::fwrite(arg.data(), 1, arg.size(), out);
        std::fputc('\0', out);
    }
    if (std::fclose(out) != 0 || std::rename(part.c_str(), file.c_str()) != 0) return 5;
    return 0;
}
