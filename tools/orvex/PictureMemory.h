// Whether the memory a picture of a size needs can be had, asked before
// anything is drawn, so that a picture too big fails at once with the size
// it would need instead of after minutes of swapping, or killed.
#pragma once

#include <cstdint>
#include <string>

namespace orvex::tool {

// The bytes the pictures of a width x height render hold at its peak,
// beyond the program's and the model's own memory.
uint64_t PictureMemoryNeeded(long width, long height);
// The bytes this process could have at most: the smaller of the system's
// memory and swap and what the process's own limits leave.
uint64_t MemoryAvailable();
// "" when the picture fits; otherwise the refusal, with both sizes.
std::string PictureMemoryProblem(long width, long height);

}  // namespace orvex::tool
