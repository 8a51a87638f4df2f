// Byte blocks the stand-in hands to the modules (replies, table rows), built field by field.
// A block grows to take a field written past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ByteRecord.h"

namespace gearloom {
namespace standin {

class ByteBuilder {
 public:
  explicit ByteBuilder(size_t size = 0) : m_bytes(size, 0) {}

  ByteBuilder& Put8(size_t offset, uint8_t value) {
    return Write(offset, 1, [&](ByteWriter& w) { w.Put8(offset, value); });
  }
  ByteBuilder& Put16(size_t offset, uint16_t value) {
    return Write(offset, 2, [&](ByteWriter& w) { w.Put16(offset, value); });
  }
  ByteBuilder& Put32(size_t offset, uint32_t value) {
    return Write(offset, 4, [&](ByteWriter& w) { w.Put32(offset, value); });
  }
  ByteBuilder& PutBytes(size_t offset, const void* bytes, size_t n) {
    return Write(offset, n, [&](ByteWriter& w) { w.PutBytes(offset, bytes, n); });
  }

  const uint8_t* Data() const { return m_bytes.data(); }
  size_t Size() const { return m_bytes.size(); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }

 private:
  template <class F>
  ByteBuilder& Write(size_t offset, size_t width, F write) {
    if (offset + width > m_bytes.size()) m_bytes.resize(offset + width, 0);
    ByteWriter w(m_bytes.data(), m_bytes.size());
    write(w);
    return *this;
  }
  std::vector<uint8_t> m_bytes;
};

}  // namespace standin
}  // namespace gearloom
