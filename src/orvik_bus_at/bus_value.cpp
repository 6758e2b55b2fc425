#include "orvik_bus_at/bus_value.h"

#include <ostream>

namespace kaldo {

std::string BusInteger::to_string() const {
  std::string digits = std::to_string(magnitude_);
  return negative_ ? "-" + digits : digits;
}

std::optional<BusInteger> BusValue::as_integer() const noexcept {
  if (const auto* b = if_bool()) return BusInteger(*b ? 1 : 0);
  if (const auto* i = if_integer()) return *i;
  return std::nullopt;
}

std::optional<std::int64_t> BusValue::to_int64() const noexcept {
  const auto number = as_integer();
  if (!number) return std::nullopt;
  return number->to_int64();
}

bool BusValue::truth() const noexcept {
  switch (kind()) {
    case Kind::absent:
      return false;
    case Kind::boolean:
      return *if_bool();
    case Kind::integer:
      return !if_integer()->is_zero();
    case Kind::text:
      return !if_text()->empty();
    case Kind::bytes:
      return !if_bytes()->empty();
  }
  return false;
}

std::string BusValue::to_text() const {
  switch (kind()) {
    case Kind::absent:
      return {};
    case Kind::boolean:
      return *if_bool() ? "1" : "0";
    case Kind::integer:
      return if_integer()->to_string();
    case Kind::text:
      return *if_text();
    case Kind::bytes: {
      static constexpr char HEX[] = "0123456789ABCDEF";
      std::string out;
      out.reserve(if_bytes()->size() * 2);
      for (const std::uint8_t b : *if_bytes()) {
        out.push_back(HEX[b >> 4]);
        out.push_back(HEX[b & 0x0F]);
      }
      return out;
    }
  }
  return {};
}

std::ostream& operator<<(std::ostream& os, const BusInteger& value) {
  return os << value.to_string();
}

std::ostream& operator<<(std::ostream& os, const BusValue& value) {
  switch (value.kind()) {
    case BusValue::Kind::absent:
      return os << "absent";
    case BusValue::Kind::boolean:
      return os << "bool " << (*value.if_bool() ? "true" : "false");
    case BusValue::Kind::integer:
      return os << "integer " << *value.if_integer();
    case BusValue::Kind::text:
      return os << "text \"" << *value.if_text() << '"';
    case BusValue::Kind::bytes:
      return os << "bytes " << value.to_text();
  }
  return os;
}

}  // namespace kaldo
