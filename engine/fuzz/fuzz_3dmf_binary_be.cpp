// Big-endian binary 3DMF.
#include "FuzzRead.h"

// Reads the input through FuzzRead, handing it a 24-byte big-endian header for inputs that lack
// one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t kHeader[] = {0x33, 0x44, 0x4D, 0x46, 0, 0, 0, 16, 0, 1, 0, 6, 0, 0, 0, 0,
                                      0,    0,    0,    0,    0, 0, 0, 0};
    return FuzzRead(data, size, kHeader, sizeof kHeader);
}
