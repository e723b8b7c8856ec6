// Another copy of a program, for the single-copy check across processes:
//   instance-lock-probe FOLDER PROGRAM
// prints "already running" when another process holds PROGRAM's lock in FOLDER, and ends;
// otherwise it takes the lock, prints "first", and holds it until its input ends.
#include "common/toolkit/instance_lock.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: instance-lock-probe FOLDER PROGRAM\n");
        return 2;
    }
    const bool running = toolkit::anotherCopyRunning(argv[2], argv[1]);
    std::printf("%s\n", running ? "already running" : "first");
    std::fflush(stdout);
    if (running) return 0;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
