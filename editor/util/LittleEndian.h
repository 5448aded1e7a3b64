// Little-endian integers in byte buffers: the one encoding every binary file
// of the editor uses (KPH1, ZUX1, KIVREC, KIVFTAB, KIVCIDX, KIVCSEG).
//
//   append_le<std::uint32_t>(out, count);              // writing
//   LeCursor in(blob);                                  // reading hostile bytes
//   std::uint32_t count;
//   if (!in.read(count) || in.remaining() / 24 < count) return std::nullopt;
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace editor {

namespace detail {
template <typename T>
constexpr T reverse_bytes(T value) {
  T out = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i, value >>= 8) out = static_cast<T>((out << 8) | (value & 0xff));
  return out;
}
}  // namespace detail

// The integer T stored at `at` (sizeof(T) readable bytes; two's complement
// for signed types).
template <typename T>
T load_le(const void* at) {
  static_assert(std::is_integral_v<T>);
  std::make_unsigned_t<T> bits;
  std::memcpy(&bits, at, sizeof bits);
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) bits = detail::reverse_bytes(bits);
  return static_cast<T>(bits);
}

// Stores `value` at `at` (sizeof(T) writable bytes).
template <typename T>
void store_le(void* at, T value) {
  static_assert(std::is_integral_v<T>);
  auto bits = static_cast<std::make_unsigned_t<T>>(value);
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) bits = detail::reverse_bytes(bits);
  std::memcpy(at, &bits, sizeof bits);
}

template <typename T>
void append_le(std::string& out, T value) {
  char bytes[sizeof(T)];
  store_le<T>(bytes, value);
  out.append(bytes, sizeof bytes);
}

// Reads fields front to back from a byte view. Every read checks the bytes
// that remain and, when they are too few, fails and moves nothing.
class LeCursor {
 public:
  explicit LeCursor(std::string_view data, std::size_t position = 0)
      : data_(data), position_(position < data.size() ? position : data.size()) {}

  template <typename T>
  bool read(T& value) {
    if (remaining() < sizeof(T)) return false;
    value = load_le<T>(data_.data() + position_);
    position_ += sizeof(T);
    return true;
  }

  // The next `length` bytes, as a view into the data.
  bool bytes(std::uint64_t length, std::string_view& out) {
    if (remaining() < length) return false;
    out = data_.substr(position_, static_cast<std::size_t>(length));
    position_ += static_cast<std::size_t>(length);
    return true;
  }

  // A length of type L followed by that many bytes, copied into `out`.
  template <typename L>
  bool prefixed(std::string& out) {
    const std::size_t start = position_;
    L length = 0;
    std::string_view view;
    if (!read(length) || !bytes(length, view)) {
      position_ = start;
      return false;
    }
    out.assign(view);
    return true;
  }

  std::size_t position() const { return position_; }
  std::uint64_t remaining() const { return data_.size() - position_; }
  bool at_end() const { return position_ == data_.size(); }

 private:
  std::string_view data_;
  std::size_t position_;  // <= data_.size()
};

}  // namespace editor
