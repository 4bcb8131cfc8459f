/*
 * Lays out one row of two labels and four buttons, then fills it through two separate calls.
 * refresh_texts sets the words, tips and accessible names, while show_queue writes the counts into
 * the status label. The buttons are created without words, so refresh_texts has to run before the
 * row reads properly. Neither call stores the paused state, so the caller passes it to both.
 * Clicks go straight out as the bar's own signals and change nothing here.
 */
#include "ui/views/queue_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/i18n.h"
#include "ui/app_style.h"
#include "ui/app_window_helpers.h"

namespace vocarel {

namespace {

// The parent owns the button. No text is set here: refresh_texts gives the word later, and again
// after a change of language.
QPushButton* queue_button(QWidget* parent, const char* object_name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(object_name);
  button->setMinimumWidth(70);  // a longer word in another language widens it rather than being cut
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(button);
  return button;
}

// For example, a tip "Skip this one" with keys "Ctrl+1" becomes "Skip this one (Ctrl+1)". Empty
// keys would still leave the brackets.
QString with_keys(const char* tip_key, const QString& keys) { return qs(t(tip_key)) + " (" + keys + ")"; }

}  // namespace

QueueBar::QueueBar(QWidget* parent) : QWidget(parent) {
  setObjectName("queue_controls");
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  _title = make_label(this, "muted", 12, true);
  _title->setObjectName("activity_label");
  _title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(_title);
  // The stretch takes the spare width, which keeps the title at the left edge and pushes the
  // status and buttons to the right.
  row->addStretch(1);
  _status = make_label(this, "muted", 12);
  _status->setObjectName("queue_status");
  _status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(_status);
  row->addSpacing(6);
  _skip = queue_button(this, "queue_skip");
  _clear = queue_button(this, "queue_clear");
  _pause = queue_button(this, "queue_pause");
  for (QPushButton* button : {_skip, _clear, _pause}) row->addWidget(button);
  row->addSpacing(6);
  _rules = new QPushButton(this);
  _rules->setObjectName("rules_btn");
  _rules->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  style_primary_button(_rules);
  row->addWidget(_rules);
  // Each click is passed on signal to signal. Pause and Resume share one signal, so the receiver
  // must know the current state to decide which is meant.
  QObject::connect(_skip, &QPushButton::clicked, this, &QueueBar::skipRequested);
  QObject::connect(_clear, &QPushButton::clicked, this, &QueueBar::clearRequested);
  QObject::connect(_pause, &QPushButton::clicked, this, &QueueBar::pauseToggleRequested);
  QObject::connect(_rules, &QPushButton::clicked, this, &QueueBar::rulesRequested);
}

void QueueBar::show_queue(const SpeechQueueCounts& counts, bool paused) {
  QString text = qs(t("queue_waiting")) + " " + QString::number(counts.waiting);
  // The drops go on a second line, so the row keeps its width whatever the counts grow to.
  if (counts.too_old > 0 || counts.overflow > 0) {
    // Both drop counts appear as soon as one is above zero: with 3 waiting, 2 too old and 0
    // overflowed, the first line ends in 3 and the second shows 2 and 0.
    text += "\n" + qs(t("queue_stale")) + " " + QString::number(counts.too_old) +
            QString::fromUtf8("  \u00B7  ") + qs(t("queue_overflow")) + " " +
            QString::number(counts.overflow);
  }
  // Paused, the row says so first and in the warning colour: nothing is read until Resume.
  if (paused) text = qs(t("queue_paused_state")) + QString::fromUtf8("  \u00B7  ") + text;
  // Repeated calls with the same counts cost no new text or styling. Comparing the text is enough
  // for the colour too, since the paused words in front change whenever the paused state does.
  if (_status->text() != text) {
    _status->setText(text);
    style_label(_status, paused ? "yellow" : "muted", 0, paused);
  }
}

// The status label's text is left alone here, so after a change of language show_queue must run as
// well to put the counts into the new words.
void QueueBar::refresh_texts(bool paused, const QString& skip_keys, const QString& clear_keys,
                             const QString& pause_keys) {
  _title->setText(qs(t("activity_title")));
  _skip->setText(qs(t("queue_skip")));
  _clear->setText(qs(t("queue_clear")));
  _pause->setText(qs(t(paused ? "queue_resume" : "queue_pause")));
  _skip->setToolTip(with_keys("queue_skip_tip", skip_keys));
  _clear->setToolTip(with_keys("queue_clear_tip", clear_keys));
  _pause->setToolTip(with_keys("queue_pause_tip", pause_keys));
  // This copies the words just set above, so it has to stay after the setText calls; Pause then
  // announces itself as Resume while paused.
  for (QPushButton* button : {_skip, _clear, _pause}) button->setAccessibleName(button->text());
  _status->setToolTip(qs(t("queue_stale_tip")) + "\n" + qs(t("queue_overflow_tip")));
  _rules->setText(qs(t("rules_button")));
  _rules->setAccessibleName(qs(t("rules_title")));
  _rules->setToolTip(qs(t("tip_rules_button")));
}

}  // namespace vocarel
