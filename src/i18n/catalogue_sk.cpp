// Texts of the language SK (to be written).
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const Texts& texts_sk() {
  static const Texts texts{};
  return texts;
}

}  // namespace kaldo::i18n_detail
