// Views and writers over byte records: little-endian fields at fixed offsets, copied byte by
// byte, never read or written outside the record. Host records are read through a ByteView;
// payloads and messages are written through a ByteWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "gearloom/detail/bytes.h"

namespace gearloom {

class ByteView {
 public:
  constexpr ByteView() = default;
  ByteView(const void* data, size_t size)
      : m_data(static_cast<const uint8_t*>(data)), m_size(data != nullptr ? size : 0) {}

  bool Present() const { return m_data != nullptr; }
  const uint8_t* Data() const { return m_data; }
  size_t Size() const { return m_size; }
  bool Has(size_t offset, size_t width) const {
    return m_data != nullptr && offset <= m_size && width <= m_size - offset;
  }

  // A field outside the record reads as 0.
  uint8_t U8(size_t offset) const { return static_cast<uint8_t>(Read(offset, 1)); }
  int8_t S8(size_t offset) const { return static_cast<int8_t>(U8(offset)); }
  uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Read(offset, 2)); }
  int16_t S16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) const { return Read(offset, 4); }
  int32_t S32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }

  // The part from offset on, at most size bytes, cut at the record's end.
  ByteView Sub(size_t offset, size_t size) const {
    if (m_data == nullptr || offset > m_size) return ByteView();
    const size_t left = m_size - offset;
    return ByteView(m_data + offset, size < left ? size : left);
  }

  // A NUL-terminated text at offset, at most maxBytes long; without a NUL it ends there.
  std::string_view Text(size_t offset, size_t maxBytes) const {
    const ByteView part = Sub(offset, maxBytes);
    if (!part.Present()) return std::string_view();
    const void* nul = std::memchr(part.m_data, 0, part.m_size);
    const size_t n =
        nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - part.m_data) : part.m_size;
    return std::string_view(reinterpret_cast<const char*>(part.m_data), n);
  }

 private:
  uint32_t Read(size_t offset, size_t width) const {
    return Has(offset, width) ? detail::LoadLittleEndian(m_data + offset, width) : 0;
  }

  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

class ByteWriter {
 public:
  ByteWriter(void* data, size_t size)
      : m_data(static_cast<uint8_t*>(data)), m_size(data != nullptr ? size : 0) {}

  bool Has(size_t offset, size_t width) const {
    return m_data != nullptr && offset <= m_size && width <= m_size - offset;
  }
  // Each writer leaves the record as it was and returns false when the field does not fit.
  bool Put8(size_t offset, uint8_t value) { return Write(offset, value, 1); }
  bool Put16(size_t offset, uint16_t value) { return Write(offset, value, 2); }
  bool Put32(size_t offset, uint32_t value) { return Write(offset, value, 4); }
  bool PutBytes(size_t offset, const void* bytes, size_t n) {
    if (!Has(offset, n) || (bytes == nullptr && n != 0)) return false;
    if (n != 0) std::memcpy(m_data + offset, bytes, n);
    return true;
  }
  void Clear() {
    if (m_data != nullptr) std::memset(m_data, 0, m_size);
  }

 private:
  bool Write(size_t offset, uint32_t value, size_t width) {
    if (!Has(offset, width)) return false;
    detail::StoreLittleEndian(m_data + offset, value, width);
    return true;
  }

  uint8_t* m_data;
  size_t m_size;
};

}  // namespace gearloom
