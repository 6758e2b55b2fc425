// What the window says about starting with the computer and staying awake:
// the start-at-login switch, its error (the system's message follows after
// ": "), and the reason a sleep lock gives (shown by the desktop where it
// lists what keeps the computer awake).
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const FeatureTexts& texts_autostart() {
  static const FeatureTexts texts{
      {"autostart",
       {{"PL", "Start po zalogowaniu"},
        {"CZ", "Spustit po přihlášení"},
        {"SK", "Spustiť po prihlásení"},
        {"EN", "Start at login"},
        {"DE", "Bei Anmeldung starten"},
        {"UA", "Запуск після входу"},
        {"LT", "Paleisti prisijungus"},
        {"LV", "Palaist pēc pieteikšanās"},
        {"ET", "Käivita sisselogimisel"},
        {"HU", "Indítás bejelentkezéskor"}}},
      {"autostart_hint",
       {{"PL", "Uruchamiaj po zalogowaniu (zminimalizowany do zasobnika)"},
        {"CZ", "Spouštět po přihlášení (minimalizovaně do oznamovací oblasti)"},
        {"SK", "Spúšťať po prihlásení (minimalizovane do oblasti oznámení)"},
        {"EN", "Start at login (minimised to the tray)"},
        {"DE", "Bei der Anmeldung starten (minimiert im Infobereich)"},
        {"UA", "Запускати після входу в систему (згорнуто в область сповіщень)"},
        {"LT", "Paleisti prisijungus (sumažintą į pranešimų sritį)"},
        {"LV", "Palaist pēc pieteikšanās (minimizētu paziņojumu apgabalā)"},
        {"ET", "Käivita sisselogimisel (teavitusalale minimeerituna)"},
        {"HU", "Indítás bejelentkezéskor (az értesítési területre kicsinyítve)"}}},
      {"autostart_error",
       {{"PL", "Nie udało się zmienić uruchamiania po zalogowaniu"},
        {"CZ", "Spouštění po přihlášení se nepodařilo změnit"},
        {"SK", "Spúšťanie po prihlásení sa nepodarilo zmeniť"},
        {"EN", "Start at login could not be changed"},
        {"DE", "Der Start bei der Anmeldung konnte nicht geändert werden"},
        {"UA", "Не вдалося змінити запуск після входу в систему"},
        {"LT", "Nepavyko pakeisti paleidimo prisijungus"},
        {"LV", "Neizdevās mainīt palaišanu pēc pieteikšanās"},
        {"ET", "Sisselogimisel käivitamist ei õnnestunud muuta"},
        {"HU", "A bejelentkezéskori indítást nem sikerült módosítani"}}},
      {"sleep_reason",
       {{"PL", "Trwa rejestracja temperatur z przyrządu KALDO"},
        {"CZ", "Probíhá záznam teplot z přístroje KALDO"},
        {"SK", "Prebieha záznam teplôt z prístroja KALDO"},
        {"EN", "Logging temperatures from the KALDO instrument"},
        {"DE", "Temperaturen des KALDO-Geräts werden aufgezeichnet"},
        {"UA", "Триває запис температур із приладу KALDO"},
        {"LT", "Registruojamos KALDO prietaiso temperatūros"},
        {"LV", "Notiek KALDO ierīces temperatūru reģistrēšana"},
        {"ET", "KALDO seadme temperatuure salvestatakse"},
        {"HU", "A KALDO műszer hőmérsékleteinek naplózása folyamatban"}}},
  };
  return texts;
}

}  // namespace kaldo::i18n_detail
