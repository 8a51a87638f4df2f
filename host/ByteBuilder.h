// Byte blocks the stand-in hands to the modules (replies, table rows, item records), built
// field by field. A block grows to take a field written past its end, unless it was made
// fixed, which drops such a field. Each remembers the bytes written, so that one block can be
// laid over another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ByteRecord.h"

namespace gearloom {
namespace standin {

class ByteBuilder {
 public:
  explicit ByteBuilder(size_t size = 0) : m_bytes(size, 0), m_written(size, false) {}
  // A block of exactly `size` bytes.
  static ByteBuilder Fixed(size_t size) {
    ByteBuilder block(size);
    block.m_fixed = true;
    return block;
  }

  ByteBuilder& Put8(size_t offset, uint8_t value) {
    return Write(offset, 1, [&](ByteWriter& w) { return w.Put8(offset, value); });
  }
  ByteBuilder& Put16(size_t offset, uint16_t value) {
    return Write(offset, 2, [&](ByteWriter& w) { return w.Put16(offset, value); });
  }
  ByteBuilder& Put32(size_t offset, uint32_t value) {
    return Write(offset, 4, [&](ByteWriter& w) { return w.Put32(offset, value); });
  }
  ByteBuilder& PutBytes(size_t offset, const void* bytes, size_t n) {
    return Write(offset, n, [&](ByteWriter& w) { return w.PutBytes(offset, bytes, n); });
  }
  // Copies the bytes `other` wrote (not the rest) to offset.
  ByteBuilder& Merge(size_t offset, const ByteBuilder& other) {
    for (size_t i = 0; i < other.m_bytes.size(); ++i)
      if (other.m_written[i]) Put8(offset + i, other.m_bytes[i]);
    return *this;
  }

  const uint8_t* Data() const { return m_bytes.data(); }
  size_t Size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  template <class F>
  ByteBuilder& Write(size_t offset, size_t width, F write) {
    if (!m_fixed && offset + width > m_bytes.size()) {
      m_bytes.resize(offset + width, 0);
      m_written.resize(offset + width, false);
    }
    ByteWriter w(m_bytes.data(), m_bytes.size());
    if (write(w))
      for (size_t i = 0; i < width; ++i) m_written[offset + i] = true;
    return *this;
  }

  std::vector<uint8_t> m_bytes;
  std::vector<bool> m_written;
  bool m_fixed = false;
};

}  // namespace standin
}  // namespace gearloom
