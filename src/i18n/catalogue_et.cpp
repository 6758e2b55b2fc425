// Texts of the language ET (to be written).
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const Texts& texts_et() {
  static const Texts texts{};
  return texts;
}

}  // namespace kaldo::i18n_detail
