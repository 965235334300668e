// Writes small binary 3DMF fixtures in either byte order, so tests can make
// the files they read (and their little-endian twins) without sample files.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class MetafileWriter {
public:
    explicit MetafileWriter(bool bigEndian, uint32_t flags = 0) : big_(bigEndian) {
        Code("3DMF");
        U32(16);
        U16(1);
        U16(6);
        U32(flags);
        U64(0);
    }

    // Opens an object; End closes it and fills in its size.
    MetafileWriter& Begin(const char* code) {
        Code(code);
        open_.push_back(bytes_.size());
        U32(0);
        return *this;
    }
    MetafileWriter& End() {
        size_t at = open_.back();
        open_.pop_back();
        Patch32(at, static_cast<uint32_t>(bytes_.size() - at - 4));
        return *this;
    }
    // A whole object whose data is 32-bit floats.
    MetafileWriter& Leaf(const char* code, std::initializer_list<float> values = {}) {
        Begin(code);
        for (float v : values) F32(v);
        return End();
    }
    MetafileWriter& Code(const char* code) {
        uint32_t v = (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                     (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
        return U32(v);
    }
    MetafileWriter& U8(uint8_t v) {
        bytes_.push_back(v);
        return *this;
    }
    MetafileWriter& U16(uint16_t v) { return Put(v, 2); }
    MetafileWriter& U32(uint32_t v) { return Put(v, 4); }
    MetafileWriter& U64(uint64_t v) { return Put(v, 8); }
    MetafileWriter& F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    MetafileWriter& Floats(std::initializer_list<float> values) {
        for (float v : values) F32(v);
        return *this;
    }
    MetafileWriter& String(const std::string& s) {
        for (char c : s) U8(static_cast<uint8_t>(c));
        U8(0);
        while (bytes_.size() % 4 != 0) U8(0);
        return *this;
    }
    // Points the header's table pointer at the current end (call before writing the table).
    MetafileWriter& MarkTable() {
        uint64_t at = bytes_.size();
        for (int i = 0; i < 8; ++i) bytes_[16 + i] = static_cast<uint8_t>(big_ ? at >> ((7 - i) * 8) : at >> (i * 8));
        return *this;
    }
    size_t Offset() const { return bytes_.size(); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    MetafileWriter& Put(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            int shift = big_ ? (width - 1 - i) * 8 : i * 8;
            bytes_.push_back(static_cast<uint8_t>(v >> shift));
        }
        return *this;
    }
    void Patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(big_ ? v >> ((3 - i) * 8) : v >> (i * 8));
    }

    bool big_;
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_;
};
