// What the program says about who writes: a data folder held by a logger on
// another computer (or by another user), a lock file it cannot read, a lock
// taken over from a logger that ended without closing, and a second start
// that finds the running copy not answering or cannot tell whether one runs.
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const FeatureTexts& texts_one_writer() {
  static const FeatureTexts texts{
      {"folder_held",
       {{"PL",
         "Folder {path} jest zajęty przez program na komputerze {host} (użytkownik {user}) — "
         "dane nie są tu zapisywane"},
        {"CZ",
         "Složku {path} používá program na počítači {host} (uživatel {user}) — data se sem "
         "neukládají"},
        {"SK",
         "Priečinok {path} používa program na počítači {host} (používateľ {user}) — údaje sa "
         "sem neukladajú"},
        {"EN",
         "The folder {path} is in use by the logger on the computer {host} (user {user}) — "
         "nothing is saved here"},
        {"DE",
         "Der Ordner {path} wird vom Programm auf dem Computer {host} (Benutzer {user}) "
         "verwendet — hier wird nichts gespeichert"},
        {"UA",
         "Папка {path} зайнята програмою на комп'ютері {host} (користувач {user}) — дані сюди "
         "не записуються"},
        {"LT",
         "Aplanką {path} naudoja programa kompiuteryje {host} (naudotojas {user}) — duomenys "
         "čia neįrašomi"},
        {"LV",
         "Mapi {path} izmanto programma datorā {host} (lietotājs {user}) — dati šeit netiek "
         "saglabāti"},
        {"ET",
         "Kausta {path} kasutab programm arvutis {host} (kasutaja {user}) — andmeid siia ei "
         "salvestata"},
        {"HU",
         "A mappát a(z) {host} számítógépen futó program használja ({user} felhasználó) — "
         "ide nem kerül mentés: {path}"}}},
      {"folder_lock_unreadable",
       {{"PL",
         "Plik blokady {path} jest uszkodzony lub obcy — dane nie są tu zapisywane. Usuń go, "
         "jeśli żaden inny program nie zapisuje w tym folderze"},
        {"CZ",
         "Soubor zámku {path} je poškozený nebo cizí — data se sem neukládají. Smažte ho, "
         "pokud do této složky nezapisuje žádný jiný program"},
        {"SK",
         "Súbor zámku {path} je poškodený alebo cudzí — údaje sa sem neukladajú. Vymažte ho, "
         "ak do tohto priečinka nezapisuje žiadny iný program"},
        {"EN",
         "The lock file {path} is damaged or not the program's own — nothing is saved here. "
         "Delete it if no other logger writes to this folder"},
        {"DE",
         "Die Sperrdatei {path} ist beschädigt oder fremd — hier wird nichts gespeichert. "
         "Löschen Sie sie, wenn kein anderes Programm in diesen Ordner schreibt"},
        {"UA",
         "Файл блокування {path} пошкоджений або чужий — дані сюди не записуються. Видаліть "
         "його, якщо жодна інша програма не записує в цю папку"},
        {"LT",
         "Užrakto failas {path} sugadintas arba svetimas — duomenys čia neįrašomi. Ištrinkite "
         "jį, jei jokia kita programa į šį aplanką nerašo"},
        {"LV",
         "Bloķēšanas fails {path} ir bojāts vai svešs — dati šeit netiek saglabāti. Izdzēsiet "
         "to, ja neviena cita programma šajā mapē neraksta"},
        {"ET",
         "Lukufail {path} on rikutud või võõras — andmeid siia ei salvestata. Kustutage see, "
         "kui ükski teine programm sellesse kausta ei kirjuta"},
        {"HU",
         "A(z) {path} zárolási fájl sérült vagy idegen — ide nem kerül mentés. Törölje, ha más "
         "program nem ír ebbe a mappába"}}},
      {"folder_lock_taken_over",
       {{"PL",
         "Przejęto folder po programie, który zakończył pracę bez zamknięcia (komputer {host}, "
         "proces {pid})"},
        {"CZ",
         "Složka byla převzata od programu, který skončil bez zavření (počítač {host}, proces "
         "{pid})"},
        {"SK",
         "Priečinok bol prevzatý od programu, ktorý skončil bez zatvorenia (počítač {host}, "
         "proces {pid})"},
        {"EN",
         "The folder was taken over from a logger that ended without closing (computer {host}, "
         "process {pid})"},
        {"DE",
         "Der Ordner wurde von einem Programm übernommen, das ohne Schließen beendet wurde "
         "(Computer {host}, Prozess {pid})"},
        {"UA",
         "Папку перейнято від програми, яка завершилася без закриття (комп'ютер {host}, процес "
         "{pid})"},
        {"LT",
         "Aplankas perimtas iš programos, kuri baigė darbą neužsidariusi (kompiuteris {host}, "
         "procesas {pid})"},
        {"LV",
         "Mape pārņemta no programmas, kas beidza darbu bez aizvēršanas (dators {host}, process "
         "{pid})"},
        {"ET",
         "Kaust võeti üle programmilt, mis lõpetas sulgemata (arvuti {host}, protsess {pid})"},
        {"HU",
         "A mappa átvéve egy bezárás nélkül leállt programtól (számítógép: {host}, folyamat: "
         "{pid})"}}},
      {"already_running_no_answer",
       {{"PL",
         "Program jest już uruchomiony (proces {pid}), ale nie odpowiada. Zakończ go i uruchom "
         "program ponownie"},
        {"CZ",
         "Program už běží (proces {pid}), ale neodpovídá. Ukončete ho a spusťte program znovu"},
        {"SK",
         "Program už beží (proces {pid}), ale neodpovedá. Ukončite ho a spustite program znova"},
        {"EN",
         "The program is already running (process {pid}) but does not answer. End it and start "
         "the program again"},
        {"DE",
         "Das Programm läuft bereits (Prozess {pid}), antwortet aber nicht. Beenden Sie es und "
         "starten Sie das Programm erneut"},
        {"UA",
         "Програма вже запущена (процес {pid}), але не відповідає. Завершіть її та запустіть "
         "програму знову"},
        {"LT",
         "Programa jau veikia (procesas {pid}), bet neatsako. Užbaikite ją ir paleiskite "
         "programą iš naujo"},
        {"LV",
         "Programma jau darbojas (process {pid}), bet neatbild. Aizveriet to un palaidiet "
         "programmu vēlreiz"},
        {"ET",
         "Programm juba töötab (protsess {pid}), kuid ei vasta. Lõpetage see ja käivitage "
         "programm uuesti"},
        {"HU",
         "A program már fut (folyamat: {pid}), de nem válaszol. Állítsa le, és indítsa újra a "
         "programot"}}},
      {"instance_foreign_lock",
       {{"PL",
         "Nie można sprawdzić, czy program jest już uruchomiony: plik {path} nie należy do "
         "programu. Usuń go i uruchom program ponownie"},
        {"CZ",
         "Nelze zjistit, zda program už běží: soubor {path} nepatří programu. Smažte ho a "
         "spusťte program znovu"},
        {"SK",
         "Nedá sa zistiť, či program už beží: súbor {path} nepatrí programu. Vymažte ho a "
         "spustite program znova"},
        {"EN",
         "Cannot tell whether the program is already running: {path} is not the program's "
         "file. Delete it and start the program again"},
        {"DE",
         "Es lässt sich nicht feststellen, ob das Programm bereits läuft: {path} ist keine "
         "Datei des Programms. Löschen Sie sie und starten Sie das Programm erneut"},
        {"UA",
         "Неможливо перевірити, чи програма вже запущена: файл {path} не належить програмі. "
         "Видаліть його та запустіть програму знову"},
        {"LT",
         "Negalima nustatyti, ar programa jau veikia: failas {path} nepriklauso programai. "
         "Ištrinkite jį ir paleiskite programą iš naujo"},
        {"LV",
         "Nevar noteikt, vai programma jau darbojas: fails {path} nepieder programmai. "
         "Izdzēsiet to un palaidiet programmu vēlreiz"},
        {"ET",
         "Ei saa kindlaks teha, kas programm juba töötab: fail {path} ei kuulu programmile. "
         "Kustutage see ja käivitage programm uuesti"},
        {"HU",
         "Nem állapítható meg, hogy a program fut-e már: a(z) {path} fájl nem a programé. "
         "Törölje, és indítsa újra a programot"}}},
      {"instance_check_failed",
       {{"PL", "Nie można sprawdzić, czy program jest już uruchomiony: {reason}"},
        {"CZ", "Nelze zjistit, zda program už běží: {reason}"},
        {"SK", "Nedá sa zistiť, či program už beží: {reason}"},
        {"EN", "Cannot tell whether the program is already running: {reason}"},
        {"DE", "Es lässt sich nicht feststellen, ob das Programm bereits läuft: {reason}"},
        {"UA", "Неможливо перевірити, чи програма вже запущена: {reason}"},
        {"LT", "Negalima nustatyti, ar programa jau veikia: {reason}"},
        {"LV", "Nevar noteikt, vai programma jau darbojas: {reason}"},
        {"ET", "Ei saa kindlaks teha, kas programm juba töötab: {reason}"},
        {"HU", "Nem állapítható meg, hogy a program fut-e már: {reason}"}}},
  };
  return texts;
}

}  // namespace kaldo::i18n_detail
