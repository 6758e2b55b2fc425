// What the window says about the day's files themselves: a file that was
// deleted, moved or replaced while logging, and saving that went on in a
// file opened anew at its place.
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
  };
  return texts;
}

}  // namespace kaldo::i18n_detail
