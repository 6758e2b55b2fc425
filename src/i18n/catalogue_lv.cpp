// Texts of the language LV (to be written).
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const Texts& texts_lv() {
  static const Texts texts{};
  return texts;
}

}  // namespace kaldo::i18n_detail
