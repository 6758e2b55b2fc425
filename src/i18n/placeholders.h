// Filling the {name} placeholders of a catalogue text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "i18n/i18n.h"

namespace kaldo::i18n_detail {

// `text` with every {name} replaced by the value of that name in `args`;
// "{{" and "}}" stand for one brace. Values are inserted as they are, never
// scanned again. Nothing on an unpaired brace, an empty name or a name
// without a value, so that the caller can keep the stored text.
std::optional<std::string> fill_placeholders(std::string_view text, const TrArgs& args);

}  // namespace kaldo::i18n_detail
