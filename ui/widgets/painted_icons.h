// Small icons drawn in code rather than taken from the desktop's icon theme. A theme icon is
// found by checking its name in every folder of the theme: thousands of file look-ups, tens
// of milliseconds per icon on a desktop with a large hicolor theme, paid before the first
// frame. A theme may also lack the icon or draw it dark on our dark cards.
#pragma once

#include <QColor>
#include <QIcon>

namespace vocarel {

// A loudspeaker, with sound waves when `sound_on`, crossed out otherwise.
QIcon speaker_icon(bool sound_on, const QColor& color);

// A small cross, for a button that empties a field.
QIcon clear_icon(const QColor& color);

}  // namespace vocarel
