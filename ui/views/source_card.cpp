#include "ui/views/source_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "core/i18n.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/theme.h"
#include "ui/widgets/on_off_switch.h"

namespace vocarel {

namespace {

// A pasted wall of text is refused all the same; the entry never holds more than a link's worth.
constexpr int HANDLE_ENTRY_MAX_CHARS = 512;

// The string key of a status's text: "status_" and the status word.
std::string status_key(SourceStatus status) { return "status_" + std::string(status_word(status)); }

std::string status_color(SourceStatus status) {
  switch (status) {
    case SourceStatus::stopped:
      return "muted";
    case SourceStatus::waiting:
      return "yellow";
    case SourceStatus::connected:
      return "green";
    case SourceStatus::error:
      return "red";
  }
  return "muted";
}

void describe(QWidget* control, const QString& name, const char* tip_key) {
  control->setAccessibleName(name);
  control->setToolTip(qs(t(tip_key)));
  control->setAccessibleDescription(qs(t(tip_key)));
}

QString key_name(const char* prefix, const SourceSlot& slot) { return qs(prefix + std::string(slot.key)); }

}  // namespace

SourceCard::SourceCard(const SourceSlot& slot, Icons icons, QWidget* parent, bool one_line_entry)
    : QWidget(parent), _slot(slot), _icons(std::move(icons)) {
  // The 6-pixel spacing around the card belongs to its cell, so the cards keep equal gaps.
  auto* cell_box = new QVBoxLayout(this);
  cell_box->setContentsMargins(6, 6, 6, 6);
  cell_box->setSpacing(0);
  QFrame* card = make_panel(this, key_name("card_", slot));
  cell_box->addWidget(card);

  auto* card_box = new QVBoxLayout(card);
  card_box->setContentsMargins(0, 0, 0, 0);
  card_box->setSpacing(0);

  QHBoxLayout* top = nullptr;
  // One-line cards stand in two rows: their margins are tighter so both rows fit the window's
  // smallest size.
  const int side = one_line_entry ? 10 : 14;
  const int gap = one_line_entry ? 4 : 8;  // between the name field and its button
  QWidget* title_line = make_row(card, &top, side, one_line_entry ? 6 : 12, side, 4);
  card_box->addWidget(title_line);
  top->addWidget(make_label(title_line, "text", 16, true, qs(std::string(slot.card_title))));
  if (!one_line_entry) top->addStretch(1);
  _read_aloud = new QToolButton(title_line);
  _read_aloud->setObjectName(key_name("read_aloud_", slot));
  _read_aloud->setCheckable(true);
  _read_aloud->setChecked(true);
  _read_aloud->setAutoRaise(true);
  _read_aloud->setCursor(Qt::PointingHandCursor);
  top->addWidget(_read_aloud);
  top->addSpacing(one_line_entry ? 4 : 6);
  _show_read_aloud_icon();
  QObject::connect(_read_aloud, &QToolButton::toggled, this, [this](bool checked) {
    _show_read_aloud_icon();
    emit readAloudToggled(checked);
  });
  _switch = new OnOffSwitch(title_line);
  _switch->setObjectName(key_name("switch_", slot));
  _switch->setOnColor(palette_color("green"));
  _switch->setCheckable(true);
  // The switch starts on; only a stored value or the default of loading turns it off.
  _switch->setChecked(true);
  top->addWidget(_switch);
  QObject::connect(_switch, &OnOffSwitch::toggled, this,
                   [this](bool checked) { emit switchToggled(checked); });

  // The name field goes on the title's line when the cards are wide enough for it, which keeps
  // two rows of cards as short as one row of the taller ones. Made after the switch either
  // way, so the keyboard reaches it after the switch.
  QHBoxLayout* entry_row = nullptr;
  QWidget* entry_line = title_line;
  if (one_line_entry) {
    entry_row = new QHBoxLayout();
    entry_row->setContentsMargins(0, 0, 0, 0);
    entry_row->setSpacing(0);
    top->insertLayout(1, entry_row, 1);
    top->insertSpacing(1, 8);
    top->insertSpacing(3, 4);
  } else {
    entry_line = make_row(card, &entry_row, 14, 4, 14, 4);
    card_box->addWidget(entry_line);
  }
  _entry = new QLineEdit(entry_line);
  _entry->setObjectName(key_name("handle_", slot));
  _entry->setMaxLength(HANDLE_ENTRY_MAX_CHARS);
  entry_row->addWidget(_entry, 1);
  QObject::connect(_entry, &QLineEdit::returnPressed, this, [this] { emit applyRequested(); });
  entry_row->addSpacing(gap);
  _apply = new QPushButton(entry_line);
  _apply->setObjectName(key_name("apply_", slot));
  _apply->setMinimumWidth(80);  // a longer word in another language widens it rather than being cut
  _apply->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(_apply);
  entry_row->addWidget(_apply);
  QObject::connect(_apply, &QPushButton::clicked, this, [this] { emit applyRequested(); });

  // Kick's site often turns programs away, so its card takes the chat room's number by hand,
  // with where to find it beside the field; the apply button applies both.
  if (slot.kind == SourceKind::kick) {
    QHBoxLayout* room_row = nullptr;
    QWidget* room_line = make_row(card, &room_row, side, 2, side, 0);
    card_box->addWidget(room_line);
    _room = new QLineEdit(room_line);
    _room->setObjectName(key_name("room_", slot));
    _room->setMaxLength(HANDLE_ENTRY_MAX_CHARS);
    _room->setMinimumWidth(120);  // the placeholder whole in every language
    room_row->addWidget(_room, 1);
    QObject::connect(_room, &QLineEdit::returnPressed, this, [this] { emit applyRequested(); });
    room_row->addSpacing(gap);
    _room_help = make_label(room_line, "muted", 11);
    _room_help->setObjectName(key_name("room_help_", slot));
    _room_help->setWordWrap(true);
    _room_help->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    room_row->addWidget(_room_help, 3);
  }

  QHBoxLayout* status_row = nullptr;
  QWidget* status_line = make_row(card, &status_row, side, 4, side, one_line_entry ? 6 : 14);
  card_box->addWidget(status_line);
  _dot = make_label(status_line, "muted", 16, false, QString::fromUtf8("\u25CF"));
  _dot->setObjectName(key_name("status_dot_", slot));
  _dot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  status_row->addWidget(_dot, 0, Qt::AlignTop);
  status_row->addSpacing(6);
  _status = make_label(status_line, "muted", 12);
  _status->setObjectName(key_name("status_", slot));
  // A long detail (an error message) wraps inside the card instead of widening it.
  _status->setWordWrap(true);
  _status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  _status->setMinimumHeight(_dot->sizeHint().height());
  _status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  status_row->addWidget(_status, 1, Qt::AlignTop);
  card_box->addStretch(1);
}

std::string SourceCard::entry_text() const { return trimmed_text(_entry->text()); }

std::string SourceCard::room_text() const { return _room ? trimmed_text(_room->text()) : std::string(); }

void SourceCard::show_room(const std::string& room) {
  if (!_room) return;
  const QSignalBlocker quiet(_room);
  _room->setText(qs(room));
  _room->setCursorPosition(0);
}

bool SourceCard::switched_on() const { return _switch->isChecked(); }

void SourceCard::show_handle(const std::string& handle) {
  const QSignalBlocker quiet(_entry);
  _entry->setText(qs(handle));
  _entry->setCursorPosition(0);
}

void SourceCard::show_switched_on(bool on) {
  const QSignalBlocker quiet(_switch);
  _switch->setChecked(on);
  _switch->update();
}

void SourceCard::show_read_aloud(bool on) {
  const QSignalBlocker quiet(_read_aloud);
  _read_aloud->setChecked(on);
  _show_read_aloud_icon();
}

void SourceCard::show_status(SourceStatus status, const std::string& detail, bool dropped) {
  dropped = dropped && (status == SourceStatus::waiting || status == SourceStatus::error);
  style_label(_dot, dropped ? "red" : status_color(status));
  std::string text = t(dropped ? "status_dropped" : status_key(status));
  if (!detail.empty()) text += " \u2014 " + detail;
  _status->setText(qs(text));
}

void SourceCard::refresh_texts() {
  _entry->setPlaceholderText(qs(t("handle_placeholder")));
  _apply->setText(qs(t("apply")));
  const Fields platform{{"platform", std::string(_slot.spoken_name)}};
  describe(_switch, qs(t("acc_card_switch", platform)), "tip_card_switch");
  describe(_entry, qs(t("acc_handle_entry", platform)), "tip_handle_entry");
  describe(_apply, qs(t("acc_apply", platform)), "tip_apply");
  _read_aloud->setToolTip(qs(t("card_read_aloud_tip")));
  _read_aloud->setAccessibleName(qs(t("card_read_aloud_tip")));
  if (_slot.kind == SourceKind::kick) {
    // Best effort, said where the streamer looks: on the card and to a screen reader.
    setToolTip(qs(t("tip_kick_card")));
    _switch->setAccessibleDescription(qs(t("tip_kick_card")));
    _room->setPlaceholderText(qs(t("kick_room_placeholder")));
    _room->setAccessibleName(qs(t("acc_room_entry")));
    _room->setToolTip(qs(t("kick_room_help")));
    _room->setAccessibleDescription(qs(t("kick_room_help")));
    _room_help->setText(qs(t("kick_room_help")));
  }
}

void SourceCard::_show_read_aloud_icon() {
  _read_aloud->setIcon(_read_aloud->isChecked() ? _icons.sound_on : _icons.sound_off);
}

}  // namespace vocarel
