// Typed readers for one member of a settings.json object: the member when it
// is there with the right type (and in range), else nothing, so the caller
// keeps its default. Shared by the readers of the file's sections.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kaldo::settings_detail {

inline std::optional<std::string> string_of(const nlohmann::json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

inline std::optional<bool> flag_of(const nlohmann::json& o, const char* key) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

inline std::optional<int> int_of(const nlohmann::json& o, const char* key, int low, int high) {
  const auto it = o.find(key);
  if (it == o.end() || !it->is_number_integer()) return std::nullopt;
  const auto v = it->get<std::int64_t>();
  if (v < low || v > high) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace kaldo::settings_detail
