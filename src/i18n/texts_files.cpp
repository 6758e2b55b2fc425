// What the window says about the day's files themselves: a file that was
// deleted, moved or replaced while logging, and saving that went on in a
// file opened anew at its place; and, at start, that the run before ended
// without closing, with the last row it left on the disk.
#include "i18n/catalogue.h"

namespace kaldo::i18n_detail {

const FeatureTexts& texts_files() {
  static const FeatureTexts texts{
      {"files_reopened",
       {{"PL", "Plik dzienny został usunięty lub zastąpiony — zapis trwa dalej w {file}"},
        {"CZ", "Denní soubor byl odstraněn nebo nahrazen — ukládání pokračuje do {file}"},
        {"SK", "Denný súbor bol odstránený alebo nahradený — ukladanie pokračuje do {file}"},
        {"EN", "The daily file was removed or replaced — saving continues in {file}"},
        {"DE", "Die Tagesdatei wurde gelöscht oder ersetzt — gespeichert wird weiter in {file}"},
        {"UA", "Щоденний файл було видалено або замінено — запис триває у {file}"},
        {"LT", "Dienos failas buvo pašalintas arba pakeistas — įrašoma toliau į {file}"},
        {"LV", "Dienas fails tika dzēsts vai aizstāts — saglabāšana turpinās failā {file}"},
        {"ET", "Päevafail kustutati või asendati — salvestamine jätkub failis {file}"},
        {"HU", "A napi fájlt törölték vagy lecserélték — a mentés itt folytatódik: {file}"}}},
      {"unclean_end",
       {{"PL",
         "Poprzednie uruchomienie zakończyło się bez zamknięcia programu — ostatni wiersz "
         "na dysku: {time}"},
        {"CZ", "Předchozí běh skončil bez zavření programu — poslední řádek na disku: {time}"},
        {"SK",
         "Predchádzajúci beh skončil bez zatvorenia programu — posledný riadok na disku: "
         "{time}"},
        {"EN", "The previous run ended without closing the program — last row on disk: {time}"},
        {"DE",
         "Der vorige Lauf endete, ohne dass das Programm geschlossen wurde — letzte Zeile "
         "auf dem Datenträger: {time}"},
        {"UA",
         "Попередній запуск завершився без закриття програми — останній рядок на диску: "
         "{time}"},
        {"LT",
         "Ankstesnis paleidimas baigėsi neuždarius programos — paskutinė eilutė diske: "
         "{time}"},
        {"LV", "Iepriekšējā palaišana beidzās, neaizverot programmu — pēdējā rinda diskā: {time}"},
        {"ET", "Eelmine käivitus lõppes ilma programmi sulgemata — viimane rida kettal: {time}"},
        {"HU",
         "Az előző futás a program bezárása nélkül ért véget — az utolsó sor a lemezen: "
         "{time}"}}},
      {"unclean_end_no_row",
       {{"PL",
         "Poprzednie uruchomienie zakończyło się bez zamknięcia programu — na dysku nie ma "
         "żadnego wiersza"},
        {"CZ", "Předchozí běh skončil bez zavření programu — na disku není žádný řádek"},
        {"SK",
         "Predchádzajúci beh skončil bez zatvorenia programu — na disku nie je žiadny riadok"},
        {"EN", "The previous run ended without closing the program — no row on disk"},
        {"DE",
         "Der vorige Lauf endete, ohne dass das Programm geschlossen wurde — keine Zeile auf "
         "dem Datenträger"},
        {"UA", "Попередній запуск завершився без закриття програми — на диску немає жодного рядка"},
        {"LT", "Ankstesnis paleidimas baigėsi neuždarius programos — diske nėra nė vienos eilutės"},
        {"LV", "Iepriekšējā palaišana beidzās, neaizverot programmu — diskā nav nevienas rindas"},
        {"ET", "Eelmine käivitus lõppes ilma programmi sulgemata — kettal pole ühtegi rida"},
        {"HU",
         "Az előző futás a program bezárása nélkül ért véget — a lemezen nincs egyetlen sor "
         "sem"}}},
  };
  return texts;
}

}  // namespace kaldo::i18n_detail
