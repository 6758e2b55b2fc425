// What the start says when the settings file cannot be read: the message
// box (its title, one line per damaged file with the reason, what is in
// use) and the event-list entry.
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const FeatureTexts& texts_settings() {
  static const FeatureTexts texts{
      {"settings_damaged_title",
       {{"PL", "Nie można odczytać ustawień"},
        {"CZ", "Nastavení nelze načíst"},
        {"SK", "Nastavenia nemožno načítať"},
        {"EN", "Settings could not be read"},
        {"DE", "Einstellungen nicht lesbar"},
        {"UA", "Не вдалося прочитати налаштування"},
        {"LT", "Nepavyko nuskaityti nustatymų"},
        {"LV", "Iestatījumus nevar nolasīt"},
        {"ET", "Seadeid ei saa lugeda"},
        {"HU", "A beállítások nem olvashatók"}}},
      {"settings_damaged_kept",
       {{"PL", "Nie można odczytać pliku {file}: {reason}. Zachowano go do wglądu jako {kept}."},
        {"CZ", "Soubor {file} nelze načíst: {reason}. Byl odložen ke kontrole jako {kept}."},
        {"SK", "Súbor {file} nemožno načítať: {reason}. Bol odložený na kontrolu ako {kept}."},
        {"EN", "{file} cannot be read: {reason}. It is kept for inspection as {kept}."},
        {"DE",
         "{file} kann nicht gelesen werden: {reason}. Die Datei wurde zur Prüfung als {kept} "
         "aufbewahrt."},
        {"UA", "Не вдалося прочитати {file}: {reason}. Файл збережено для перевірки як {kept}."},
        {"LT", "Nepavyko nuskaityti {file}: {reason}. Failas išsaugotas patikrinimui kaip {kept}."},
        {"LV", "Failu {file} nevar nolasīt: {reason}. Tas saglabāts pārbaudei kā {kept}."},
        {"ET",
         "Faili {file} ei saa lugeda: {reason}. See on kontrollimiseks alles hoitud nimega "
         "{kept}."},
        {"HU", "A(z) {file} nem olvasható: {reason}. Ellenőrzésre megőriztük {kept} néven."}}},
      {"settings_damaged_left",
       {{"PL", "Nie można odczytać pliku {file}: {reason}. Pozostawiono go na miejscu."},
        {"CZ", "Soubor {file} nelze načíst: {reason}. Zůstává na svém místě."},
        {"SK", "Súbor {file} nemožno načítať: {reason}. Zostáva na svojom mieste."},
        {"EN", "{file} cannot be read: {reason}. It is left where it is."},
        {"DE",
         "{file} kann nicht gelesen werden: {reason}. Der Eintrag bleibt unverändert an seinem "
         "Platz."},
        {"UA", "Не вдалося прочитати {file}: {reason}. Його залишено на місці."},
        {"LT", "Nepavyko nuskaityti {file}: {reason}. Jis paliktas savo vietoje."},
        {"LV", "Failu {file} nevar nolasīt: {reason}. Tas atstāts savā vietā."},
        {"ET", "Faili {file} ei saa lugeda: {reason}. See jäeti oma kohale."},
        {"HU", "A(z) {file} nem olvasható: {reason}. A helyén maradt."}}},
      {"settings_file_missing",
       {{"PL", "Brak pliku {file}."},
        {"CZ", "Soubor {file} chybí."},
        {"SK", "Súbor {file} chýba."},
        {"EN", "{file} is missing."},
        {"DE", "{file} fehlt."},
        {"UA", "Файл {file} відсутній."},
        {"LT", "Failo {file} nėra."},
        {"LV", "Fails {file} nav atrodams."},
        {"ET", "Fail {file} puudub."},
        {"HU", "A(z) {file} hiányzik."}}},
      {"settings_in_use_backup",
       {{"PL",
         "W użyciu: kopia zapasowa {backup}, czyli ustawienia sprzed ostatniej zmiany. Sprawdź "
         "progi alarmowe i katalog zapisu."},
        {"CZ",
         "Používá se záloha {backup}, tedy nastavení před poslední změnou. Zkontrolujte alarmové "
         "limity a datovou složku."},
        {"SK",
         "Používa sa záloha {backup}, teda nastavenia pred poslednou zmenou. Skontrolujte alarmové "
         "limity a dátový priečinok."},
        {"EN",
         "In use: the backup {backup}, the settings as they were before the last change. Check the "
         "alarm thresholds and the save folder."},
        {"DE",
         "In Verwendung: die Sicherung {backup}, also die Einstellungen vor der letzten Änderung. "
         "Prüfen Sie die Alarmgrenzwerte und den Speicherordner."},
        {"UA",
         "Використовується резервна копія {backup}, тобто налаштування до останньої зміни. "
         "Перевірте пороги тривог і папку збереження."},
        {"LT",
         "Naudojama atsarginė kopija {backup}, t. y. nustatymai prieš paskutinį pakeitimą. "
         "Patikrinkite aliarmų ribas ir duomenų aplanką."},
        {"LV",
         "Tiek izmantota rezerves kopija {backup}, t. i., iestatījumi pirms pēdējām izmaiņām. "
         "Pārbaudiet trauksmes sliekšņus un datu mapi."},
        {"ET",
         "Kasutusel on varukoopia {backup} ehk seaded enne viimast muudatust. Kontrollige "
         "häirepiire ja salvestuskausta."},
        {"HU",
         "Használatban: a(z) {backup} biztonsági másolat, vagyis az utolsó módosítás előtti "
         "beállítások. Ellenőrizze a riasztási határértékeket és a mentési mappát."}}},
      {"settings_in_use_defaults",
       {{"PL",
         "Nie została żadna czytelna kopia ustawień. W użyciu: ustawienia domyślne — wszystkie "
         "progi alarmowe są wyłączone, a dane trafiają do {folder}. Ustaw ponownie progi alarmowe "
         "i katalog zapisu."},
        {"CZ",
         "Nezůstala žádná čitelná kopie nastavení. Používá se výchozí nastavení — všechny alarmové "
         "limity jsou vypnuté a data se ukládají do {folder}. Nastavte znovu alarmové limity a "
         "datovou složku."},
        {"SK",
         "Nezostala žiadna čitateľná kópia nastavení. Používajú sa predvolené nastavenia — všetky "
         "alarmové limity sú vypnuté a dáta sa ukladajú do {folder}. Nastavte znova alarmové "
         "limity a dátový priečinok."},
        {"EN",
         "No readable copy of the settings is left. In use: the defaults — every alarm threshold "
         "is off and the data go to {folder}. Set the alarm thresholds and the save folder again."},
        {"DE",
         "Es ist keine lesbare Kopie der Einstellungen übrig. In Verwendung: die "
         "Standardeinstellungen — alle Alarmgrenzwerte sind ausgeschaltet und die Daten gehen nach "
         "{folder}. Stellen Sie die Alarmgrenzwerte und den Speicherordner erneut ein."},
        {"UA",
         "Жодної придатної до читання копії налаштувань не залишилося. Використовуються типові "
         "налаштування — усі пороги тривог вимкнено, а дані зберігаються в {folder}. Налаштуйте "
         "пороги тривог і папку збереження знову."},
        {"LT",
         "Neliko jokios nuskaitomos nustatymų kopijos. Naudojami numatytieji nustatymai — visos "
         "aliarmų ribos išjungtos, o duomenys įrašomi į {folder}. Iš naujo nustatykite aliarmų "
         "ribas ir duomenų aplanką."},
        {"LV",
         "Nav palikusi neviena nolasāma iestatījumu kopija. Tiek izmantoti noklusējuma iestatījumi "
         "— visi trauksmes sliekšņi ir izslēgti, un dati tiek saglabāti mapē {folder}. Iestatiet "
         "trauksmes sliekšņus un datu mapi no jauna."},
        {"ET",
         "Ühtegi loetavat seadete koopiat ei ole alles. Kasutusel on vaikeseaded — kõik "
         "häirepiirid on välja lülitatud ja andmed salvestatakse kausta {folder}. Seadke "
         "häirepiirid ja salvestuskaust uuesti."},
        {"HU",
         "Nem maradt olvasható másolat a beállításokról. Használatban: az alapértelmezett "
         "beállítások — minden riasztási határérték ki van kapcsolva, és az adatok ide kerülnek: "
         "{folder}. Állítsa be újra a riasztási határértékeket és a mentési mappát."}}},
      {"settings_fault_folder",
       {{"PL", "w jego miejscu jest folder"},
        {"CZ", "na jeho místě je složka"},
        {"SK", "na jeho mieste je priečinok"},
        {"EN", "a folder is in its place"},
        {"DE", "an ihrer Stelle steht ein Ordner"},
        {"UA", "на його місці папка"},
        {"LT", "jo vietoje yra aplankas"},
        {"LV", "tā vietā ir mape"},
        {"ET", "selle asemel on kaust"},
        {"HU", "a helyén egy mappa van"}}},
      {"settings_fault_not_a_file",
       {{"PL", "nie jest to zwykły plik"},
        {"CZ", "není to běžný soubor"},
        {"SK", "nie je to bežný súbor"},
        {"EN", "it is not an ordinary file"},
        {"DE", "es ist keine gewöhnliche Datei"},
        {"UA", "це не звичайний файл"},
        {"LT", "tai nėra įprastas failas"},
        {"LV", "tas nav parasts fails"},
        {"ET", "see ei ole tavaline fail"},
        {"HU", "nem közönséges fájl"}}},
      {"settings_fault_unreadable",
       {{"PL", "nie można go otworzyć ani odczytać"},
        {"CZ", "nelze jej otevřít ani přečíst"},
        {"SK", "nemožno ho otvoriť ani prečítať"},
        {"EN", "it cannot be opened or read"},
        {"DE", "sie lässt sich nicht öffnen oder lesen"},
        {"UA", "його не вдається відкрити або прочитати"},
        {"LT", "jo nepavyksta atidaryti ar perskaityti"},
        {"LV", "to nevar atvērt vai nolasīt"},
        {"ET", "seda ei saa avada ega lugeda"},
        {"HU", "nem nyitható meg és nem olvasható"}}},
      {"settings_fault_empty",
       {{"PL", "jest pusty"},
        {"CZ", "je prázdný"},
        {"SK", "je prázdny"},
        {"EN", "it is empty"},
        {"DE", "sie ist leer"},
        {"UA", "він порожній"},
        {"LT", "jis tuščias"},
        {"LV", "tas ir tukšs"},
        {"ET", "see on tühi"},
        {"HU", "üres"}}},
      {"settings_fault_truncated",
       {{"PL", "tekst urywa się w połowie (zapis nie został dokończony)"},
        {"CZ", "text končí uprostřed (zápis nebyl dokončen)"},
        {"SK", "text končí uprostred (zápis nebol dokončený)"},
        {"EN", "the text stops halfway (its writing was not finished)"},
        {"DE", "der Text bricht mittendrin ab (das Schreiben wurde nicht beendet)"},
        {"UA", "текст обривається посередині (запис не було завершено)"},
        {"LT", "tekstas nutrūksta viduryje (įrašymas nebuvo baigtas)"},
        {"LV", "teksts pārtrūkst pa vidu (ierakstīšana netika pabeigta)"},
        {"ET", "tekst katkeb poole pealt (kirjutamine jäi lõpetamata)"},
        {"HU", "a szöveg félbeszakad (az írás nem fejeződött be)"}}},
      {"settings_fault_not_utf8",
       {{"PL", "nie jest to tekst UTF-8"},
        {"CZ", "není to text v UTF-8"},
        {"SK", "nie je to text v UTF-8"},
        {"EN", "it is not UTF-8 text"},
        {"DE", "es ist kein UTF-8-Text"},
        {"UA", "це не текст UTF-8"},
        {"LT", "tai nėra UTF-8 tekstas"},
        {"LV", "tas nav UTF-8 teksts"},
        {"ET", "see ei ole UTF-8 tekst"},
        {"HU", "nem UTF-8 szöveg"}}},
      {"settings_fault_byte_order_mark",
       {{"PL", "zaczyna się znacznikiem kolejności bajtów (zapisał go edytor)"},
        {"CZ", "začíná značkou pořadí bajtů (uložil jej editor)"},
        {"SK", "začína značkou poradia bajtov (uložil ho editor)"},
        {"EN", "it begins with a byte-order mark (an editor saved it)"},
        {"DE", "sie beginnt mit einer Byte-Order-Markierung (ein Editor hat sie gespeichert)"},
        {"UA", "він починається з мітки порядку байтів (його зберіг редактор)"},
        {"LT", "jis prasideda baitų tvarkos žyme (jį įrašė redaktorius)"},
        {"LV", "tas sākas ar baitu secības zīmi (to saglabāja redaktors)"},
        {"ET", "see algab baidijärjestuse märgiga (selle salvestas redaktor)"},
        {"HU", "bájtsorrend-jelöléssel kezdődik (egy szerkesztő mentette)"}}},
      {"settings_fault_not_json",
       {{"PL", "nie jest to tekst JSON"},
        {"CZ", "není to text JSON"},
        {"SK", "nie je to text JSON"},
        {"EN", "it is not JSON text"},
        {"DE", "es ist kein JSON-Text"},
        {"UA", "це не текст JSON"},
        {"LT", "tai nėra JSON tekstas"},
        {"LV", "tas nav JSON teksts"},
        {"ET", "see ei ole JSON-tekst"},
        {"HU", "nem JSON szöveg"}}},
      {"settings_fault_not_settings",
       {{"PL", "zawiera wartości, które nie są ustawieniami tego programu"},
        {"CZ", "obsahuje hodnoty, které nejsou nastavením tohoto programu"},
        {"SK", "obsahuje hodnoty, ktoré nie sú nastaveniami tohto programu"},
        {"EN", "it holds values that are not settings of this program"},
        {"DE", "sie enthält Werte, die keine Einstellungen dieses Programms sind"},
        {"UA", "він містить значення, які не є налаштуваннями цієї програми"},
        {"LT", "jame yra reikšmių, kurios nėra šios programos nustatymai"},
        {"LV", "tajā ir vērtības, kas nav šīs programmas iestatījumi"},
        {"ET", "selles on väärtused, mis ei ole selle programmi seaded"},
        {"HU", "olyan értékeket tartalmaz, amelyek nem ennek a programnak a beállításai"}}},
      {"settings_damaged_backup",
       {{"PL", "Nie można odczytać pliku ustawień {file} — w użyciu jest kopia zapasowa"},
        {"CZ", "Soubor nastavení {file} nelze načíst — používá se záloha"},
        {"SK", "Súbor nastavení {file} nemožno načítať — používa sa záloha"},
        {"EN", "The settings file {file} could not be read — the backup is in use"},
        {"DE",
         "Die Einstellungsdatei {file} kann nicht gelesen werden — die Sicherung wird verwendet"},
        {"UA", "Не вдалося прочитати файл налаштувань {file} — використовується резервна копія"},
        {"LT", "Nepavyko nuskaityti nustatymų failo {file} — naudojama atsarginė kopija"},
        {"LV", "Iestatījumu failu {file} nevar nolasīt — tiek izmantota rezerves kopija"},
        {"ET", "Seadete faili {file} ei saa lugeda — kasutusel on varukoopia"},
        {"HU", "A(z) {file} beállításfájl nem olvasható — a biztonsági másolat van használatban"}}},
      {"settings_damaged_defaults",
       {{"PL",
         "Nie można odczytać pliku ustawień {file} i nie została żadna czytelna kopia — w użyciu "
         "są ustawienia domyślne, wszystkie progi alarmowe są wyłączone"},
        {"CZ",
         "Soubor nastavení {file} nelze načíst a nezůstala žádná čitelná kopie — používá se "
         "výchozí nastavení, všechny alarmové limity jsou vypnuté"},
        {"SK",
         "Súbor nastavení {file} nemožno načítať a nezostala žiadna čitateľná kópia — používajú sa "
         "predvolené nastavenia, všetky alarmové limity sú vypnuté"},
        {"EN",
         "The settings file {file} could not be read and no readable copy is left — the defaults "
         "are in use, every alarm threshold is off"},
        {"DE",
         "Die Einstellungsdatei {file} kann nicht gelesen werden und keine lesbare Kopie ist übrig "
         "— die Standardeinstellungen werden verwendet, alle Alarmgrenzwerte sind ausgeschaltet"},
        {"UA",
         "Не вдалося прочитати файл налаштувань {file}, і придатної копії не залишилося — "
         "використовуються типові налаштування, усі пороги тривог вимкнено"},
        {"LT",
         "Nepavyko nuskaityti nustatymų failo {file} ir neliko jokios nuskaitomos kopijos — "
         "naudojami numatytieji nustatymai, visos aliarmų ribos išjungtos"},
        {"LV",
         "Iestatījumu failu {file} nevar nolasīt, un nav palikusi neviena nolasāma kopija — tiek "
         "izmantoti noklusējuma iestatījumi, visi trauksmes sliekšņi ir izslēgti"},
        {"ET",
         "Seadete faili {file} ei saa lugeda ja ühtegi loetavat koopiat ei ole alles — kasutusel "
         "on vaikeseaded, kõik häirepiirid on välja lülitatud"},
        {"HU",
         "A(z) {file} beállításfájl nem olvasható, és nem maradt olvasható másolat — az "
         "alapértelmezett beállítások vannak használatban, minden riasztási határérték ki van "
         "kapcsolva"}}},
  };
  return texts;
}

}  // namespace kaldo::i18n_detail
