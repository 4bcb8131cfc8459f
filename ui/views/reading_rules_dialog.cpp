/*
 * Builds the form from top to bottom as the constructor runs: the add_ methods create controls in
 * the card, place them at _row and move _row on, so the order of calls is the order on screen. For
 * most controls the traffic has two halves. A callback registered with _binding.follow puts the
 * stored value into the control with its signals blocked, and the control's own signal sends a
 * user's change to Settings inside _binding.write. Check boxes leave both halves to bind_flag. The
 * callbacks outlive the method that made them, so they capture keys and action names by value.
 */
#include "ui/views/reading_rules_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>

#include "core/i18n.h"
#include "core/key_combination.h"
#include "core/speaking_rules.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"
#include "ui/hotkey_field.h"
#include "ui/theme.h"
#include "ui/widgets/painted_icons.h"
#include "ui/widgets/widget_look.h"

namespace vocarel {

namespace {

// Order and duplicates are kept; only blank lines vanish. "Ana", an empty line and " Bo " give the
// two entries "Ana" and "Bo".
std::vector<std::string> lines_as_list(const QString& text) {
  std::vector<std::string> list;
  for (const QString& line : text.split(u'\n')) {
    const std::string entry = trimmed_text(line);
    if (!entry.empty()) list.push_back(entry);
  }
  return list;
}

// The reverse of lines_as_list, with no line feed after the last entry. Trimmed, non-empty,
// single-line entries come back unchanged from a round trip, which add_list relies on when it
// compares the box with the stored list.
QString list_as_lines(const std::vector<std::string>& entries) {
  QStringList lines;
  for (const auto& entry : entries) lines << qs(entry);
  return lines.join(u'\n');
}

// The spoken form menu's items, in order.
constexpr std::array<SpokenFormat, 3> SPOKEN_FORMS = {SpokenFormat::name_says, SpokenFormat::text_only,
                                                      SpokenFormat::name_text};

// The style's padding and arrow are not in the box's own size hint: without this the longer
// choices of some languages are cut.
void fit_widest_choice(QComboBox* menu) {
  // The menu must already hold its items, since later ones are not measured. A widest text of 120
  // pixels gives a minimum width of 120 + 16 + 24 = 160.
  int widest = 0;
  for (int i = 0; i < menu->count(); ++i)
    widest = std::max(widest, menu->fontMetrics().horizontalAdvance(menu->itemText(i)));
  menu->setMinimumWidth(widest + 2 * 8 + 24);
}

}  // namespace

// The dialog keeps a reference to settings, not a copy, so the Settings object must outlive the
// window. Qt::Dialog makes it a window of its own even though it has a parent.
ReadingRulesDialog::ReadingRulesDialog(Settings& settings, Store store, QWidget* parent)
    : QWidget(parent, Qt::Dialog), _settings(settings), _binding(settings, std::move(store)) {
  setObjectName("reading_rules");
  // Closing destroys the object, so it must be created with new, and a pointer kept elsewhere
  // dangles after the close unless it tracks deletion.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(qs(t("rules_title")));
  set_background(this, color_named("bg"));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  _card = make_panel(this, "reading_rules_card");
  outer->addWidget(_card);
  _grid = new QGridLayout(_card);
  _grid->setContentsMargins(18, 16, 18, 16);
  _grid->setHorizontalSpacing(12);
  _grid->setVerticalSpacing(8);

  // From here on _row is the next free grid row, and whoever places something there must advance
  // it, or the next control lands on top.
  _grid->addWidget(make_label(_card, "text", 18, true, qs(t("rules_title"))), _row++, 0, 1, 2);

  add_check(setting::SKIP_COMMANDS, "rules_skip_commands", "rules_skip_commands");
  add_spoken_form();
  // Emoji: left out of the speech, or said by name.
  add_choice(setting::EMOJI_SPEECH, "rules_emoji_speech", "rules_emoji_speech",
             {{qs(t("rules_emoji_skip")), emoji_speech_word(EmojiSpeech::skip)},
              {qs(t("rules_emoji_name")), emoji_speech_word(EmojiSpeech::name)}});
  // The length the rules apply: a stored length they read as no limit shows as 0.
  add_number(setting::MAX_SPOKEN_CHARS, "rules_max_chars", "rules_max_chars", 100'000,
             [this] { return _settings.speaking_rules().max_spoken_chars; });
  add_number(setting::MIN_GIFT_DIAMONDS, "rules_min_gift", "rules_min_gift", 1'000'000);
  add_number(setting::SPEECH_MAX_WAIT_S, "rules_max_wait", "rules_max_wait", 86'400);
  add_number(setting::SPEECH_MAX_QUEUE, "rules_max_queue", "rules_max_queue", 100'000);
  add_list(setting::IGNORED_USERS, "rules_ignored_users", "rules_ignored_users");
  add_list(setting::BANNED_WORDS, "rules_banned_words", "rules_banned_words");
  add_choice(setting::BANNED_WORDS_ACTION, "rules_banned_action", "rules_banned_action",
             {{qs(t("rules_action_skip")), banned_words_action_word(BannedWordsAction::skip)},
              {qs(t("rules_action_remove")), banned_words_action_word(BannedWordsAction::remove)},
              {qs(t("rules_action_bleep")), banned_words_action_word(BannedWordsAction::bleep)}});
  add_event_rules();
  add_hotkey_fields();

  QPushButton* close = make_close_button(_card, this, "rules_close", qs(t("rules_close")));
  _grid->addWidget(close, _row++, 0, 1, 2, Qt::AlignLeft);

  // The layout is worked out now so that adjustSize sees the finished form. The resulting size
  // then becomes the minimum, which keeps the user from shrinking the window until rows are cut.
  outer->activate();
  adjustSize();
  setMinimumSize(size());
}

// These rows land wherever the grid has got to, so the place of this call in the constructor
// decides where they appear.
void ReadingRulesDialog::add_event_rules() {
  add_check(setting::READ_PAID_ONLY, "rules_paid_only", "rules_paid_only");
  add_check(setting::READ_SUPER_CHATS, "rules_super_chats", "rules_super_chats");
  // The threshold counts only in the streamer's own currency, which the label names.
  std::string currency = QLocale::system().currencySymbol(QLocale::CurrencyIsoCode).toStdString();
  // A system locale without a territory can have no currency code; the label then shows a question
  // mark instead of a gap.
  if (currency.empty()) currency = "?";
  add_amount(setting::MIN_SUPER_CHAT, qs(t("rules_min_super_chat", {{"currency", currency}})),
             "rules_min_super_chat", 1'000'000);
  add_check(setting::READ_MEMBERSHIPS, "rules_memberships", "rules_memberships");
  add_check(setting::READ_TIKTOK_SUBSCRIPTIONS, "rules_tiktok_subscriptions", "rules_tiktok_subscriptions");
  add_check(setting::READ_QUESTIONS, "rules_questions", "rules_questions");
  add_check(setting::READ_LIKES, "rules_likes", "rules_likes");
  add_number(setting::LIKES_THRESHOLD, "rules_likes_threshold", "rules_likes_threshold", 1'000'000);
}

// The label arrives as finished text rather than a string key because the caller has already put
// the currency into it.
void ReadingRulesDialog::add_amount(const setting::NumberKey& key, const QString& label,
                                    const char* object_name, double maximum) {
  auto* box = new QDoubleSpinBox(_card);
  box->setObjectName(object_name);
  box->setRange(0, maximum);
  box->setDecimals(2);
  box->setKeyboardTracking(false);
  add_labelled(label, box);
  _binding.follow(key.section, key.name, [this, box, key, maximum] {
    // setValue would otherwise emit valueChanged and write the shown value back. The box rounds to
    // two decimals and the clamp bounds it, so a stored 2.348 shows as 2.35 and a stored -5 as 0,
    // yet Settings keeps its own number until the user edits the box.
    const QSignalBlocker quiet(box);
    box->setValue(std::clamp(_settings.get(key), 0.0, maximum));
  });
  QObject::connect(box, &QDoubleSpinBox::valueChanged, this,
                   [this, key](double value) { _binding.write([&] { _settings.set(key, value); }); });
}

// A plain C string selects this overload and is looked up as a string key; text that is already
// translated must be passed as a QString.
void ReadingRulesDialog::add_labelled(const char* label_key, QWidget* control) {
  add_labelled(qs(t(label_key)), control);
}

void ReadingRulesDialog::add_labelled(const QString& label_text, QWidget* control) {
  auto* label = make_label(_card, "muted", 12, false, label_text);
  // The buddy ties the label to its control, so a mnemonic in the label would move the focus
  // there.
  label->setBuddy(control);
  control->setAccessibleName(label->text());
  control->setToolTip(label->text());
  _grid->addWidget(label, _row, 0);
  // Label and control share one row, so _row advances only with the second of them.
  _grid->addWidget(control, _row++, 1);
}

// The box carries its own words, so it spans both columns and needs no label beside it.
void ReadingRulesDialog::add_check(const setting::FlagKey& key, const char* label_key,
                                   const char* object_name) {
  auto* box = new QCheckBox(qs(t(label_key)), _card);
  box->setObjectName(object_name);
  _grid->addWidget(box, _row++, 0, 1, 2);
  _binding.bind_flag(box, key);
}

// Choices holds the stored words as string views and the callbacks use them while the window is
// open, so they must point at text that lives at least that long, not at a temporary string.
void ReadingRulesDialog::add_choice(const setting::TextKey& key, const char* label_key,
                                    const char* object_name, Choices choices) {
  auto* menu = new QComboBox(_card);
  menu->setObjectName(object_name);
  for (const auto& [text, word] : choices) menu->addItem(text);
  fit_widest_choice(menu);
  add_labelled(label_key, menu);
  // Both callbacks below share this one list, which stays alive as long as either does. The move
  // comes after the menu is filled from choices. A menu index is also an index into words, so the
  // menu must not be sorted or given extra items.
  auto words = std::make_shared<Choices>(std::move(choices));
  _binding.follow(key.section, key.name, [this, menu, key, words] {
    // A stored word the rules do not know reads as the rule's default.
    auto index_of = [&](std::string_view word) {
      const auto found = std::find_if(words->begin(), words->end(),
                                      [&](const auto& choice) { return choice.second == word; });
      return found == words->end() ? -1 : static_cast<int>(found - words->begin());
    };
    int index = index_of(_settings.get(key));
    // An unknown stored word gives -1 and the key's fallback is looked up instead; if that is not
    // among the choices either, max turns its -1 into 0 and the first item shows. Settings is not
    // corrected here.
    if (index < 0) index = std::max(0, index_of(key.fallback));
    const QSignalBlocker quiet(menu);
    menu->setCurrentIndex(index);
  });
  // activated comes only from the user's own choice, and also when the item already shown is
  // picked again. Picking the default shown for an unknown stored word therefore does store a
  // proper one.
  QObject::connect(menu, &QComboBox::activated, this, [this, key, words](int index) {
    if (index < 0 || index >= static_cast<int>(words->size())) return;
    _binding.write(
        [&] { _settings.set(key, std::string(words->at(static_cast<std::size_t>(index)).second)); });
  });
}

void ReadingRulesDialog::add_spoken_form() {
  const Fields example{{"author", "Ana"}, {"text", t("rules_example_text")}};
  auto* menu = new QComboBox(_card);
  menu->setObjectName("rules_spoken_format");
  // These three items must stay in the order of SPOKEN_FORMS, since the menu index is used
  // directly as an index into that array. Each item shows a sample comment spoken in its form.
  menu->addItems({qs(t("speak_comment", example)), qs(t("rules_example_text")),
                  qs(t("speak_comment_name_text", example))});
  fit_widest_choice(menu);
  add_labelled("rules_spoken_format", menu);
  const auto show = [this, menu] {
    // The menu shows the form that the two stored members give together, so neither is shown by
    // itself.
    const SpokenFormat shown =
        spoken_form(_settings.get(setting::ANNOUNCE_NAME), _settings.speaking_rules().spoken_format);
    const QSignalBlocker quiet(menu);
    menu->setCurrentIndex(
        static_cast<int>(std::find(SPOKEN_FORMS.begin(), SPOKEN_FORMS.end(), shown) - SPOKEN_FORMS.begin()));
  };
  // A change to either member can alter the combined form, so the same callback follows both.
  _binding.follow(setting::SPOKEN_FORMAT.section, setting::SPOKEN_FORMAT.name, show);
  _binding.follow(setting::ANNOUNCE_NAME.section, setting::ANNOUNCE_NAME.name, show);
  // Both members at each choice: a program that reads only "announce_name" speaks the same.
  QObject::connect(menu, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(SPOKEN_FORMS.size())) return;
    const SpokenFormat chosen = SPOKEN_FORMS[static_cast<std::size_t>(index)];
    // Both members are set within one write. Picking the second item, for example, stores the word
    // for text_only and sets the name flag to false; the other two items set it to true.
    _binding.write([&] {
      _settings.set(setting::SPOKEN_FORMAT, std::string(spoken_format_word(chosen)));
      _settings.set(setting::ANNOUNCE_NAME, chosen != SpokenFormat::text_only);
    });
  });
}

// The maximum limits what can be typed and what is shown, but does not alter a larger number
// already stored.
void ReadingRulesDialog::add_number(const setting::WholeKey& key, const char* label_key,
                                    const char* object_name, int maximum, std::function<long long()> shown) {
  auto* box = new QSpinBox(_card);
  box->setObjectName(object_name);
  box->setRange(0, maximum);
  // Typing 150 must not pass through a bound of 1 on the way: the value counts once typed.
  box->setKeyboardTracking(false);
  add_labelled(label_key, box);
  // Without a reader of its own, the box shows the stored number. The default is filled in here
  // because it needs this object and the key.
  if (!shown) shown = [this, key] { return _settings.get(key); };
  _binding.follow(key.section, key.name, [box, maximum, shown = std::move(shown)] {
    const QSignalBlocker quiet(box);
    // The clamp works on long long before the cast, so a huge stored number cannot overflow int:
    // with a maximum of 100000, a stored 5000000000 shows as 100000. Blocked signals keep that
    // bounded figure from being written back.
    box->setValue(static_cast<int>(std::clamp<long long>(shown(), 0, maximum)));
  });
  QObject::connect(box, &QSpinBox::valueChanged, this, [this, key](int value) {
    _binding.write([&] { _settings.set(key, static_cast<long long>(value)); });
  });
}

// Label and box each take a full-width row, so add_labelled is not used and the accessible name is
// set here.
void ReadingRulesDialog::add_list(const setting::ListKey& key, const char* label_key,
                                  const char* object_name) {
  auto* label = make_label(_card, "muted", 12, false, qs(t(label_key)));
  _grid->addWidget(label, _row++, 0, 1, 2);
  auto* edit = new QPlainTextEdit(_card);
  edit->setObjectName(object_name);
  edit->setAccessibleName(label->text());
  // Tab moves on to the next control; otherwise it would type a tab into the list and hold
  // keyboard users in the box.
  edit->setTabChangesFocus(true);
  edit->setFixedHeight(84);
  _grid->addWidget(edit, _row++, 0, 1, 2);
  // What the user is typing stays as typed (a blank line, a trailing space) while it
  // stands for the stored list; only another list replaces the text.
  _binding.follow(key.section, key.name, [this, edit, key] {
    const std::vector<std::string> stored = _settings.get(key);
    // Typing a line feed after "Ana" still reads as the one entry "Ana", equal to the stored list,
    // so the text is left alone. Setting it again would remove the new line and send the cursor
    // back to the start.
    if (lines_as_list(edit->toPlainText()) == stored) return;
    const QSignalBlocker quiet(edit);
    edit->setPlainText(list_as_lines(stored));
  });
  // Each edit stores the whole list anew, so an entry half typed is already in force as it stands.
  QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, key] {
    _binding.write([&] { _settings.set(key, lines_as_list(edit->toPlainText())); });
  });
}

void ReadingRulesDialog::add_hotkey_fields() {
  auto* title = make_label(_card, "text", 13, true, qs(t("rules_hotkeys_title")));
  title->setWordWrap(true);
  _grid->addWidget(title, _row++, 0, 1, 2);

  // One note serves all the key fields. It is created before them because their handlers capture
  // it, but it enters the grid last, below them.
  auto* note = make_label(_card, "muted", 12, false);
  note->setObjectName("rules_hotkey_note");
  note->setWordWrap(true);
  note->setVisible(false);

  // The three side by side: the window stays short enough to sit over the smallest main window.
  auto* fields = new QWidget(_card);
  auto* columns = new QGridLayout(fields);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setHorizontalSpacing(12);
  columns->setVerticalSpacing(4);
  int column = 0;
  for (const std::string_view action : setting::HOTKEY_ACTIONS) {
    // This string has the same name as the namespace. setting:: below still finds the namespace,
    // because a name before :: is looked up only among namespaces and types. The copy also gives
    // the callbacks a string of their own.
    const std::string setting(action);
    auto* label = make_label(fields, "muted", 12, false, qs(t("rules_hotkey_" + setting)));
    QHBoxLayout* line = nullptr;
    QWidget* holder = make_row(fields, &line, 0, 0, 0, 0);
    line->setSpacing(2);
    auto* field = new HotkeyField(holder);
    field->setObjectName(qs("rules_hotkey_" + setting));
    field->setMinimumWidth(120);
    field->setAccessibleName(label->text());
    field->setToolTip(qs(t("rules_hotkey_tip")));
    label->setBuddy(field);
    // The field's recording state goes out as the dialog's signal, so the owner of the
    // desktop-wide combinations can release them meanwhile.
    field->set_recording_handler([this](bool recording) { emit hotkey_recording(recording); });
    _binding.follow(setting::HOTKEYS, setting,
                    [this, field, setting] { field->show_combination(_settings.hotkey(setting)); });
    field->set_handlers(
        [this, field, note, setting](const KeyCombination& combination) {
          // A combination belongs to one action at most. If another action holds it, the note
          // names it, the field goes back to its own stored combination and nothing is written.
          // The action itself is skipped, so entering its current combination again is accepted.
          for (const std::string_view other : setting::HOTKEY_ACTIONS) {
            if (other != setting && _settings.hotkey(other) == combination) {
              note->setText(qs(t("rules_hotkey_in_use", {{"keys", format_key_combination(combination)}})));
              note->setVisible(true);
              field->show_combination(_settings.hotkey(setting));
              return;
            }
          }
          // An accepted combination clears whatever an earlier refusal left in the note, even one
          // from another field.
          note->setVisible(false);
          _binding.write([&] { _settings.set_hotkey(setting, format_key_combination(combination)); });
        },
        [note] {
          // Keys that cannot form a usable combination only bring up the note; the stored
          // combination stays as it was.
          note->setText(qs(t("rules_hotkey_unusable")));
          note->setVisible(true);
        });

    auto* remove = new QToolButton(holder);
    remove->setObjectName(qs("rules_hotkey_" + setting + "_remove"));
    remove->setIcon(clear_icon(palette_color("muted")));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(qs(t("rules_hotkey_remove_tip")));
    remove->setAccessibleName(qs(t("rules_hotkey_remove_tip")));
    QObject::connect(remove, &QToolButton::clicked, this, [this, note, setting] {
      note->setVisible(false);
      // An empty text stands for no combination. The field is not touched here: it follows this
      // setting through the callback registered above.
      _binding.write([&] { _settings.set_hotkey(setting, ""); });
    });

    line->addWidget(field, 1);
    line->addWidget(remove);
    columns->addWidget(label, 0, column);
    // The column advances only after both the label and the holder have used it, which keeps each
    // label directly above its own field.
    columns->addWidget(holder, 1, column++);
  }
  _grid->addWidget(fields, _row++, 0, 1, 2);
  _grid->addWidget(note, _row++, 0, 1, 2);
}

}  // namespace vocarel
