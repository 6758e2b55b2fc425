// Texts of the language LT (to be written).
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const Texts& texts_lt() {
  static const Texts texts{};
  return texts;
}

}  // namespace kaldo::i18n_detail
