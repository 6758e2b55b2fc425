// Texts of the language HU (to be written).
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const Texts& texts_hu() {
  static const Texts texts{};
  return texts;
}

}  // namespace kaldo::i18n_detail
