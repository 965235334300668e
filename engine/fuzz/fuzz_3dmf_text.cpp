// Text 3DMF.
#include "FuzzRead.h"

// Reads the input through FuzzRead with a text header, leaving out the string's closing zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char kHeader[] = "3DMetafile ( 1 6 Normal tableofcontents0> )\n";
    return FuzzRead(data, size, reinterpret_cast<const uint8_t*>(kHeader), sizeof kHeader - 1);
}
