// Whether the memory a picture of a size needs can be had, asked before
// anything is drawn, so that a picture too big fails at once with the size
// it would need instead of after minutes of swapping, or killed.
#pragma once

#include <cstdint>
#include <string>

namespace orvex::tool {

// The bytes a render of a width x height picture holds at its peak, beyond
// the model's own memory.
uint64_t PictureMemoryNeeded(long width, long height);
// The bytes this process may still take: the smaller of what the system has
// available and what its own limits leave.
uint64_t MemoryAvailable();
// "" when the picture fits; otherwise the refusal, with both sizes.
std::string PictureMemoryProblem(long width, long height);

}  // namespace orvex::tool
