// quelix-sim: stands in for the analyser on loopback.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("Usage: quelix-sim [--port N]\nA network analyser simulator for Quelix.");
        return 0;
    }
    std::fputs("quelix-sim: not serving yet\n", stderr);
    return 1;
}
