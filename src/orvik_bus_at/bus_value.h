// The decoded value of one field/value entry: absent, a boolean, an integer,
// a text or a byte string, with the conversions the acquisition code needs.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "orvik_bus_at/protocol.h"

namespace kaldo {

// A whole number from -2^63 to 2^64 - 1, kept as a sign and a 64-bit
// magnitude: every integer type of the payload fits without a 128-bit
// compiler extension (MSVC has none). Zero is never negative.
class BusInteger {
 public:
  constexpr BusInteger() noexcept = default;

  // Implicit, so that integers compare and convert naturally (x == 2150).
  template <std::integral T>
  requires(!std::same_as<T, bool>) constexpr BusInteger(
      T value) noexcept {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<T>) {
      if (value < 0) {
        negative_ = true;
        magnitude_ =
            std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
        return;
      }
    }
    magnitude_ = static_cast<std::uint64_t>(value);
  }

  constexpr bool negative() const noexcept { return negative_; }
  constexpr std::uint64_t magnitude() const noexcept { return magnitude_; }
  constexpr bool is_zero() const noexcept { return magnitude_ == 0; }

  // The value as int64 / uint64, or nothing when it does not fit.
  constexpr std::optional<std::int64_t> to_int64() const noexcept {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative_) {
      if (magnitude_ > max) return std::nullopt;
      return static_cast<std::int64_t>(magnitude_);
    }
    if (magnitude_ > max + 1) return std::nullopt;
    // -(max + 1) is not representable as a positive int64 first.
    return magnitude_ == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude_);
  }
  constexpr std::optional<std::uint64_t> to_uint64() const noexcept {
    if (negative_) return std::nullopt;
    return magnitude_;
  }

  double to_double() const noexcept {
    const auto d = static_cast<double>(magnitude_);
    return negative_ ? -d : d;
  }

  // Decimal, with a leading '-' for negative numbers.
  std::string to_string() const;

  friend constexpr bool operator==(const BusInteger&, const BusInteger&) = default;
  friend constexpr std::strong_ordering operator<=>(const BusInteger& a,
                                                    const BusInteger& b) noexcept {
    if (a.negative_ != b.negative_) {
      return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.negative_ ? b.magnitude_ <=> a.magnitude_ : a.magnitude_ <=> b.magnitude_;
  }

 private:
  bool negative_ = false;
  std::uint64_t magnitude_ = 0;
};

class BusValue {
 public:
  // The alternatives are in the order of Kind.
  using Storage = std::variant<std::monostate, bool, BusInteger, std::string, Bytes>;
  enum class Kind { absent, boolean, integer, text, bytes };

  BusValue() = default;  // absent
  static BusValue of_bool(bool value) { return BusValue(std::in_place_index<1>, value); }
  static BusValue of_integer(BusInteger value) { return BusValue(std::in_place_index<2>, value); }
  // Text is UTF-8.
  static BusValue of_text(std::string value) {
    return BusValue(std::in_place_index<3>, std::move(value));
  }
  static BusValue of_bytes(Bytes value) {
    return BusValue(std::in_place_index<4>, std::move(value));
  }

  Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
  bool is_absent() const noexcept { return kind() == Kind::absent; }
  const Storage& storage() const noexcept { return storage_; }

  // Strict access: nullptr unless the value is of exactly that kind.
  const bool* if_bool() const noexcept { return std::get_if<bool>(&storage_); }
  const BusInteger* if_integer() const noexcept { return std::get_if<BusInteger>(&storage_); }
  const std::string* if_text() const noexcept { return std::get_if<std::string>(&storage_); }
  const Bytes* if_bytes() const noexcept { return std::get_if<Bytes>(&storage_); }

  // The value as a number: an integer, or a boolean as 0 or 1. Nothing for
  // absent, text and bytes.
  std::optional<BusInteger> as_integer() const noexcept;
  bool is_integer() const noexcept { return as_integer().has_value(); }
  // As as_integer, when it fits in int64.
  std::optional<std::int64_t> to_int64() const noexcept;

  // A boolean is itself; a number is true unless 0; a text or byte string is
  // true unless empty; absent is false.
  bool truth() const noexcept;

  // Absent: empty; boolean: "1" or "0"; integer: decimal; text: itself; bytes:
  // upper-case hexadecimal, two digits a byte, no separators.
  std::string to_text() const;

  bool operator==(const BusValue&) const = default;

 private:
  // In place: a temporary variant moved in trips GCC's uninitialised-use
  // analysis in sanitizer builds.
  template <std::size_t I, typename T>
  BusValue(std::in_place_index_t<I> tag, T&& value) : storage_(tag, std::forward<T>(value)) {}

  Storage storage_;
};

// For test failure messages and diagnostics.
std::ostream& operator<<(std::ostream& os, const BusInteger& value);
std::ostream& operator<<(std::ostream& os, const BusValue& value);

}  // namespace kaldo
