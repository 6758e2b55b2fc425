#include "app/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>
#include <cstring>
#include <string>
#include <utility>

#include "i18n/i18n.h"

namespace kaldo {

namespace {

// Qt's words in its own file dialog that a user sees (context, source text),
// as catalogue keys: the fallback where Qt has no translation.
struct QtWord {
  const char* context;
  const char* source;
  const char* key;
};
constexpr QtWord QT_WORDS[] = {
    {"QFileSystemModel", "Name", "qt_name"},
    {"QFileSystemModel", "Size", "qt_size"},
    {"QFileSystemModel", "Type", "qt_type"},
    {"QFileSystemModel", "Kind", "qt_type"},
    {"QFileSystemModel", "Date Modified", "qt_date_modified"},
    {"QFileSystemModel", "Computer", "qt_computer"},
    {"QFileSystemModel", "My Computer", "qt_computer"},
    {"QAbstractFileIconProvider", "Folder", "qt_folder"},
    {"QAbstractFileIconProvider", "File Folder", "qt_folder"},
    {"QFileDialog", "Back", "qt_back"},
    {"QFileDialog", "Forward", "qt_forward"},
    {"QFileDialog", "Parent Directory", "qt_parent_folder"},
    {"QFileDialog", "Create New Folder", "qt_create_folder"},
    {"QFileDialog", "List View", "qt_list_view"},
    {"QFileDialog", "Detail View", "qt_detail_view"},
    {"QFileDialog", "&Rename", "qt_rename"},
    {"QFileDialog", "&Delete", "qt_delete"},
    {"QFileDialog", "Show &hidden files", "qt_show_hidden"},
    {"QFileDialog", "&New Folder", "qt_new_folder"},
    {"QFileDialog", "New Folder", "qt_new_folder"},
    {"QFileDialog", "Recent Places", "qt_recent_places"},
    {"QFileDialog", "Directories", "qt_directories"},
};

class CatalogueTranslator : public QTranslator {
 public:
  CatalogueTranslator(std::string language, QObject* parent)
      : QTranslator(parent), language_(std::move(language)) {}

  QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (context == nullptr || source == nullptr) return {};
    for (const QtWord& word : QT_WORDS) {
      if (std::strcmp(context, word.context) == 0 && std::strcmp(source, word.source) == 0)
        return QString::fromStdString(kaldo::tr(language_, word.key));
    }
    return {};
  }
  bool isEmpty() const override { return false; }

 private:
  std::string language_;
};

}  // namespace

QString qt_language_name(std::string_view language) {
  static constexpr std::pair<std::string_view, const char*> NAMES[] = {
      {"PL", "pl"}, {"CZ", "cs"}, {"SK", "sk"}, {"EN", "en"}, {"DE", "de"},
      {"UA", "uk"}, {"LT", "lt"}, {"LV", "lv"}, {"ET", "et"}, {"HU", "hu"}};
  const std::string code = normalize_language(language);
  for (const auto& [ours, qts] : NAMES)
    if (code == ours) return QString::fromLatin1(qts);
  return QStringLiteral("pl");
}

bool use_qt_translation(std::string_view language) {
  // Owned by the application; gone with it, hence the guards.
  static QPointer<QTranslator> qt_own;
  static QPointer<QTranslator> fallback;
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return false;
  for (QPointer<QTranslator>* old : {&qt_own, &fallback}) {
    if (*old) {
      QCoreApplication::removeTranslator(*old);
      delete old->data();
    }
  }
  // Dates, sizes and file kinds in the file dialogs.
  QLocale::setDefault(QLocale(qt_language_name(language)));
  // The one installed last is asked first: Qt's own words before ours.
  fallback = new CatalogueTranslator(normalize_language(language), app);
  QCoreApplication::installTranslator(fallback);
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_") + qt_language_name(language),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  qt_own = translator;
  return true;
}

}  // namespace kaldo
