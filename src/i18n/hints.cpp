// The chart hints beside the chart's buttons; merged into the catalogue.
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const Texts& hints() {
  static const Texts hints{
      {"PL", "kółko myszy = zoom  |  przeciągnij = przewijanie"},
      {"CZ", "kolečko myši = zoom  |  tažení = posun"},
      {"SK", "koliesko myši = zoom  |  ťahanie = posun"},
      {"EN", "mouse wheel = zoom  |  drag = pan"},
      {"DE", "Mausrad = Zoom  |  Ziehen = Verschieben"},
      {"UA", "колесо миші = масштаб  |  перетягування = прокрутка"},
      {"LT", "pelės ratukas = mastelis  |  vilkti = slinkti"},
      {"LV", "peles ritenītis = mērogs  |  vilkt = ritināt"},
      {"ET", "hiireratas = suum  |  lohista = nihuta"},
      {"HU", "egérgörgő = nagyítás  |  húzás = görgetés"},
  };
  return hints;
}

}  // namespace kaldo::i18n_detail
