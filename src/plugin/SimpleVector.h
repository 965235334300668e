// A growable array of references (host object references or engine handles)
// kept inside instance data. It has no constructor of its own: an owner's
// zero-filled record is an empty array, and the owner sets only growthStep.
// The array holds entries only; locking or disposing what they refer to is
// the owner's business, as is calling Release when the owner goes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "plugin/Diagnostics.h"

namespace orvex {

template <typename T>
struct SimpleVector {
    static_assert(std::is_trivially_copyable_v<T>, "entries are plain values");

    uint32_t growthStep;  // how far capacity grows and shrinks; 0: by the current capacity
    T* items;             // capacity entries, or none
    uint32_t count;       // entries in use
    uint32_t capacity;

    SimpleVector() = default;
    SimpleVector(const SimpleVector&) = delete;

    // Takes the source's step, count and capacity into fresh storage.
    SimpleVector& operator=(const SimpleVector& source) {
        if (&source == this) return *this;
        std::free(items);
        growthStep = source.growthStep;
        count = source.count;
        capacity = source.capacity;
        items = static_cast<T*>(std::malloc(Bytes(capacity)));
        if (items == nullptr) {
            ReportAssertion("SimpleVector", 186);
            count = capacity = 0;
            return *this;
        }
        if (count != 0) std::memcpy(items, source.items, count * sizeof(T));
        return *this;
    }

    // False (and nothing stored) when the storage cannot grow.
    bool Append(T value) {
        while (count >= capacity) {
            uint32_t increment = growthStep != 0 ? growthStep : capacity;
            if (increment < 16) increment = 16;
            if (capacity > UINT32_MAX - increment) return false;
            if (!Resize(capacity + increment)) return false;
        }
        items[count++] = value;
        return true;
    }

    // False when new storage cannot be had; the array is then unchanged.
    bool Resize(uint32_t n) {
        if (n == capacity) return true;
        T* fresh = static_cast<T*>(std::malloc(Bytes(n)));
        if (fresh == nullptr) return false;
        uint32_t kept = count < n ? count : n;
        if (kept != 0) std::memcpy(fresh, items, kept * sizeof(T));
        std::free(items);
        items = fresh;
        capacity = n;
        count = kept;
        return true;
    }

    // Removes and answers entry i; an index outside 0..count-1 answers T{}
    // and changes nothing.
    T RemoveAt(uint32_t i) {
        if (i >= count) return T{};
        T removed = items[i];
        std::memmove(items + i, items + i + 1, (count - i - 1) * sizeof(T));
        --count;
        Shrink();
        return removed;
    }

    // Removes the last occurrence of value; false when there is none.
    bool RemoveValue(T value) {
        for (uint32_t i = count; i-- > 0;) {
            if (items[i] == value) {
                RemoveAt(i);
                return true;
            }
        }
        return false;
    }

    // Gives storage back once more than twice the step (or the count) is free.
    void Shrink() {
        uint64_t free = capacity - count;
        if (growthStep != 0) {
            if (free > 2ull * growthStep) Resize((count / growthStep + 1) * growthStep);
        } else if (free > 2ull * count) {
            Resize((count / 16 + 1) * 16);
        }
    }

    // Frees the storage; the step stays.
    void Release() {
        std::free(items);
        items = nullptr;
        count = capacity = 0;
    }

    // Whether a script's (signed) index names an entry.
    bool HasIndex(int32_t i) const { return i >= 0 && static_cast<uint32_t>(i) < count; }

    // Entry i, or T{} outside 0..count-1.
    T Get(uint32_t i) const { return i < count ? items[i] : T{}; }
    bool Set(uint32_t i, T value) {
        if (i >= count) return false;
        items[i] = value;
        return true;
    }
    // Index of the first occurrence, or -1.
    int64_t IndexOf(T value) const {
        for (uint32_t i = 0; i < count; ++i)
            if (items[i] == value) return i;
        return -1;
    }

    T* begin() const { return items; }
    T* end() const { return items + count; }

private:
    // Storage for zero entries is still a real block, so a copy of an empty
    // array is told apart from a failed allocation.
    static size_t Bytes(uint32_t n) { return n == 0 ? 1 : size_t{n} * sizeof(T); }
};

}  // namespace orvex
