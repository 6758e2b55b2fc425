// The readings of the eight probes of one poll, held inline so that a day of
// them costs no allocation per reading.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kaldo {

inline constexpr int MAX_PROBES = 8;

// Index i is probe S(i+1). `count` is how many probes the producer reported;
// an index at or past it reads as absent, not present and not valid, the way
// a shorter list did. Every producer of the program reports all eight.
class ProbeReadings {
 public:
  std::size_t count() const { return count_; }

  std::optional<double> temperature(std::size_t i) const {
    if (!bit(has_value_, i)) return std::nullopt;
    return value_[i];
  }
  bool present(std::size_t i) const { return bit(present_, i); }
  bool valid(std::size_t i) const { return bit(valid_, i); }

  // Sets probe i (below MAX_PROBES; others are ignored) and counts every
  // probe up to it as reported.
  void set(std::size_t i, std::optional<double> temperature, bool present, bool valid) {
    if (i >= static_cast<std::size_t>(MAX_PROBES)) return;
    const auto mask = static_cast<std::uint8_t>(1u << i);
    value_[i] = temperature.value_or(0.0);
    has_value_ = temperature ? (has_value_ | mask) : (has_value_ & ~mask);
    present_ = present ? (present_ | mask) : (present_ & ~mask);
    valid_ = valid ? (valid_ | mask) : (valid_ & ~mask);
    if (i >= count_) count_ = static_cast<std::uint8_t>(i + 1);
  }

  // Reported probes beyond n are dropped.
  void truncate(std::size_t n) {
    for (std::size_t i = n; i < count_; ++i) set(i, std::nullopt, false, false);
    if (n < count_) count_ = static_cast<std::uint8_t>(n);
  }

  friend bool operator==(const ProbeReadings& a, const ProbeReadings& b) {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < a.count_; ++i) {
      if (a.temperature(i) != b.temperature(i) || a.present(i) != b.present(i) ||
          a.valid(i) != b.valid(i))
        return false;
    }
    return true;
  }

 private:
  bool bit(std::uint8_t mask, std::size_t i) const { return i < count_ && ((mask >> i) & 1u) != 0; }

  std::array<double, MAX_PROBES> value_{};
  std::uint8_t count_ = 0;
  std::uint8_t has_value_ = 0;
  std::uint8_t present_ = 0;
  std::uint8_t valid_ = 0;
};

}  // namespace kaldo
