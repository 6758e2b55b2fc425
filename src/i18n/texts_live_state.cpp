// What the window says about the instrument's connection and the saving of
// rows beyond the basic catalogue: a lost instrument, a save that fails and
// resumes.
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const FeatureTexts& texts_live_state() {
  static const FeatureTexts texts{};
  return texts;
}

}  // namespace kaldo::i18n_detail
