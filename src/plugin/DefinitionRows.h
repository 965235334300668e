// Helpers for writing definition records: function words and row counts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nimb_plugin.h"

namespace orvex {

// A module function as the address word of a definition row.
template <typename Function>
void* FunctionWord(Function* function) {
    return reinterpret_cast<void*>(function);
}

// The count word of a row table.
template <typename Row, size_t N>
constexpr int32_t RowCount(const Row (&)[N]) {
    return static_cast<int32_t>(N);
}

}  // namespace orvex
