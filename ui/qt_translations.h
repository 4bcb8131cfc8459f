// Qt's own texts (the Yes and No of a question box, a text box's context menu, the colour
// and file dialogs) in the interface language, from the translations Qt ships
// (qtbase_<language>.qm in Qt's translations folder).
#pragma once

#include <string_view>

namespace vocarel {

// Replaces the Qt translation in use with the one for language ("pt" reads Brazilian
// Portuguese); English, or a language whose file is missing, leaves Qt's built-in English.
// Needs the QCoreApplication. Returns whether a translation was loaded.
bool use_qt_translations(std::string_view language);

}  // namespace vocarel
