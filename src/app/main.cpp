#include "app/command_line.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A scan's figure images and compression buffers take a few megabytes each. From the heap they are
    // reused; as fresh mappings (the default above 128 KiB) every page is cleared by the kernel again.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
    return survey::runProgram(argc, argv);
}
