// What the window says about the instrument's connection and the saving of
// rows beyond the basic catalogue: a lost instrument, a save that fails and
// resumes.
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const FeatureTexts& texts_live_state() {
  static const FeatureTexts texts{
      {"lost_state",
       {{"PL", "BRAK POŁĄCZENIA — szukam przyrządu"},
        {"CZ", "NEPŘIPOJENO — hledám přístroj"},
        {"SK", "NEPRIPOJENÉ — hľadám prístroj"},
        {"EN", "NOT CONNECTED — searching for the instrument"},
        {"DE", "NICHT VERBUNDEN — suche das Gerät"},
        {"UA", "НЕМАЄ З'ЄДНАННЯ — пошук приладу"},
        {"LT", "NEPRIJUNGTA — ieškomas prietaisas"},
        {"LV", "NAV SAVIENOTS — meklē ierīci"},
        {"ET", "POLE ÜHENDATUD — otsin seadet"},
        {"HU", "NINCS KAPCSOLAT — a műszer keresése"}}},
      {"disconnected_searching",
       {{"PL", "Rozłączono — szukam przyrządu"},
        {"CZ", "Odpojeno — hledám přístroj"},
        {"SK", "Odpojené — hľadám prístroj"},
        {"EN", "Disconnected — searching for the instrument"},
        {"DE", "Getrennt — suche das Gerät"},
        {"UA", "Відключено — пошук приладу"},
        {"LT", "Atjungta — ieškomas prietaisas"},
        {"LV", "Atvienots — meklē ierīci"},
        {"ET", "Ühendus katkes — otsin seadet"},
        {"HU", "Kapcsolat bontva — a műszer keresése"}}},
      {"lost_banner",
       {{"PL",
         "Przyrząd nie jest podłączony — ostatni odczyt {time}. Nic nie jest zapisywane; "
         "trwa wyszukiwanie."},
        {"CZ",
         "Přístroj není připojen — poslední odečet {time}. Nic se neukládá; probíhá "
         "hledání."},
        {"SK",
         "Prístroj nie je pripojený — posledné meranie {time}. Nič sa neukladá; prebieha "
         "hľadanie."},
        {"EN",
         "The instrument is not connected — last reading {time}. Nothing is being saved; "
         "searching for it."},
        {"DE",
         "Das Gerät ist nicht verbunden — letzte Messung {time}. Es wird nichts "
         "gespeichert; Suche läuft."},
        {"UA",
         "Прилад не під'єднано — останнє вимірювання {time}. Нічого не записується; "
         "триває пошук."},
        {"LT",
         "Prietaisas neprijungtas — paskutinis matavimas {time}. Niekas neįrašoma; "
         "ieškoma."},
        {"LV",
         "Ierīce nav pievienota — pēdējais mērījums {time}. Nekas netiek saglabāts; "
         "notiek meklēšana."},
        {"ET", "Seade pole ühendatud — viimane näit {time}. Midagi ei salvestata; otsin seadet."},
        {"HU",
         "A műszer nincs csatlakoztatva — utolsó mérés {time}. Semmi nem kerül mentésre; "
         "keresés folyamatban."}}},
      {"not_connected_since",
       {{"PL", "brak połączenia ({time})"},
        {"CZ", "nepřipojeno ({time})"},
        {"SK", "nepripojené ({time})"},
        {"EN", "not connected ({time})"},
        {"DE", "nicht verbunden ({time})"},
        {"UA", "немає з'єднання ({time})"},
        {"LT", "neprijungta ({time})"},
        {"LV", "nav savienots ({time})"},
        {"ET", "pole ühendatud ({time})"},
        {"HU", "nincs kapcsolat ({time})"}}},
      {"lost_footer",
       {{"PL", "Przyrząd odłączony — dane nie są zapisywane"},
        {"CZ", "Přístroj odpojen — data se neukládají"},
        {"SK", "Prístroj odpojený — údaje sa neukladajú"},
        {"EN", "Instrument disconnected — nothing is being saved"},
        {"DE", "Gerät getrennt — es wird nichts gespeichert"},
        {"UA", "Прилад від'єднано — дані не записуються"},
        {"LT", "Prietaisas atjungtas — duomenys neįrašomi"},
        {"LV", "Ierīce atvienota — dati netiek saglabāti"},
        {"ET", "Seade lahti ühendatud — andmeid ei salvestata"},
        {"HU", "A műszer leválasztva — nincs mentés"}}},
      {"saving_resumed",
       {{"PL", "Zapis wznowiony (niezapisane odczyty: {count})"},
        {"CZ", "Ukládání obnoveno (neuložené odečty: {count})"},
        {"SK", "Ukladanie obnovené (neuložené merania: {count})"},
        {"EN", "Saving resumed (readings not saved: {count})"},
        {"DE", "Speichern fortgesetzt (nicht gespeicherte Messungen: {count})"},
        {"UA", "Запис відновлено (не збережено вимірювань: {count})"},
        {"LT", "Įrašymas atnaujintas (neįrašyti matavimai: {count})"},
        {"LV", "Saglabāšana atsākta (nesaglabāti mērījumi: {count})"},
        {"ET", "Salvestamine jätkub (salvestamata näite: {count})"},
        {"HU", "A mentés folytatódik (el nem mentett mérések: {count})"}}},
  };
  return texts;
}

}  // namespace kaldo::i18n_detail
