// The notification members of settings.json, read field by field (a value
// that cannot be taken keeps its default) and written only when they differ
// from the defaults, so that a file of a user without notifications keeps
// the members it always had. The webhook's URL is neither read nor written.
#pragma once

#include <nlohmann/json.hpp>

#include "settings/settings.h"

namespace kaldo::settings_detail {

// "site_name" and "notifications" of `doc` into `s`; never throws.
void read_notify_members(const nlohmann::json& doc, AppSettings& s);
// The same members, appended to `doc` when not at their defaults.
void write_notify_members(const AppSettings& s, nlohmann::ordered_json& doc);

}  // namespace kaldo::settings_detail
