// The live chart's title while the demo runs: its readings are made up, so
// the title says DEMO where it otherwise says "real time".
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const FeatureTexts& texts_demo_chart() {
  static const FeatureTexts texts{
      {"chart_title_demo",
       {{"PL", "Temperatury sond — TRYB DEMO, dane przykładowe"},
        {"CZ", "Teploty sond — REŽIM DEMO, ukázková data"},
        {"SK", "Teploty sond — REŽIM DEMO, ukážkové údaje"},
        {"EN", "Probe temperatures — DEMO MODE, sample data"},
        {"DE", "Fühlertemperaturen — DEMO-MODUS, Beispieldaten"},
        {"UA", "Температури датчиків — РЕЖИМ DEMO, демонстраційні дані"},
        {"LT", "Jutiklių temperatūros — DEMO REŽIMAS, pavyzdiniai duomenys"},
        {"LV", "Zonžu temperatūras — DEMO REŽĪMS, parauga dati"},
        {"ET", "Andurite temperatuurid — DEMO-REŽIIM, näidisandmed"},
        {"HU", "Szondák hőmérséklete — DEMO MÓD, mintaadatok"}}},
  };
  return texts;
}

}  // namespace kaldo::i18n_detail
