/*
 * Keeps at most one Qt translator installed and swaps it on each call, the old one going first
 * even when nothing replaces it.
 */
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace vocarel {

bool use_qt_translations(std::string_view language) {
  static std::unique_ptr<QTranslator> current;
  // Taken out before the English return, so going from "pt" to "en" also drops the Portuguese
  // texts.
  if (current) {
    QCoreApplication::removeTranslator(current.get());
    current.reset();
  }
  if (language.empty() || language == "en") return false;
  const QString locale = language == "pt"
                             ? QStringLiteral("pt_BR")
                             : QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size()));
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load("qtbase_" + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return false;
  QCoreApplication::installTranslator(translator.get());
  current = std::move(translator);
  return true;
}

}  // namespace vocarel
