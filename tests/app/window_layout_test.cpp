// Every text of the main window fits its widget in all six languages, at the default size
// and at the minimum size, with long status details on the cards and beside the voice switch.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "core/i18n.h"
#include "ui/overlay.h"
#include "ui/theme.h"
#include "ui/widgets/whole_names_combo_box.h"
#include "window_support.h"

namespace vocarel::testing {
namespace {

std::string describe(const QWidget* widget) {
  const QString text = qobject_cast<const QLabel*>(widget) ? qobject_cast<const QLabel*>(widget)->text()
                       : qobject_cast<const QAbstractButton*>(widget)
                           ? qobject_cast<const QAbstractButton*>(widget)->text()
                           : QString();
  return (widget->metaObject()->className() + QString(" '") + widget->objectName() + "' \"" + text + "\"")
      .toStdString();
}

// Widgets whose text is cut: narrower or lower than their text needs, or reaching past the window.
std::vector<std::string> cut_texts(QWidget* window) {
  std::vector<std::string> problems;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    // A dialog's widgets are looked at with the dialog.
    if (!widget->isVisibleTo(window) || widget->isWindow() || widget->window() != window) continue;
    // A read-only entry (the donation key) has to show its whole text: nobody can scroll it by typing.
    if (const auto* entry = qobject_cast<QLineEdit*>(widget); entry && entry->isReadOnly()) {
      const int need = entry->fontMetrics().horizontalAdvance(entry->text()) + 2 * 8 + 2;
      if (entry->width() < need)
        problems.push_back("entry too narrow: '" + entry->text().toStdString() + "'");
    }
    // An empty entry shows its placeholder, which must fit as the entry's text would.
    if (const auto* entry = qobject_cast<QLineEdit*>(widget);
        entry && !entry->isReadOnly() && entry->text().isEmpty() && !entry->placeholderText().isEmpty()) {
      const int need = entry->fontMetrics().horizontalAdvance(entry->placeholderText()) + 2 * 8 + 2;
      if (entry->width() < need)
        problems.push_back("placeholder cut: '" + entry->placeholderText().toStdString() + "' " +
                           std::to_string(entry->width()) + " < " + std::to_string(need));
    }
    // A long voice name may be cut in the middle of a narrow menu, but then its tooltip
    // shows it whole; a menu of short names shows them whole.
    if (const auto* menu = qobject_cast<WholeNamesComboBox*>(widget)) {
      if (menu->shownText() != menu->currentText() && !menu->toolTip().contains(menu->currentText()))
        problems.push_back("menu cut without its name in the tooltip: " + menu->currentText().toStdString());
    } else if (const auto* menu = qobject_cast<QComboBox*>(widget)) {
      const int need = menu->fontMetrics().horizontalAdvance(menu->currentText()) + 2 * 8 + 20;
      if (menu->width() < need) problems.push_back("menu cut: " + menu->currentText().toStdString());
    }
    const auto* label = qobject_cast<QLabel*>(widget);
    const auto* button = qobject_cast<QAbstractButton*>(widget);
    if ((!label || label->text().isEmpty()) && (!button || button->text().isEmpty())) continue;

    const QSize need = widget->minimumSizeHint();
    const bool wraps = label && label->wordWrap();
    if (wraps) {
      if (widget->height() < label->heightForWidth(widget->width()))
        problems.push_back("wrapped too low: " + describe(widget));
    } else if (widget->width() < need.width() || widget->height() < need.height()) {
      problems.push_back("cut: " + describe(widget) + " " + std::to_string(widget->width()) + "x" +
                         std::to_string(widget->height()) + " < " + std::to_string(need.width()) + "x" +
                         std::to_string(need.height()));
    }
    // What a scroll area holds is whole inside its content, which scrolls into view.
    QWidget* bounds = window;
    for (QWidget* parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget()) {
      if (auto* area = qobject_cast<QScrollArea*>(
              parent->parentWidget() ? parent->parentWidget()->parentWidget() : nullptr);
          area && area->widget() == parent) {
        bounds = parent;
        break;
      }
    }
    const QRect in_window(widget->mapTo(bounds, QPoint(0, 0)), widget->size());
    if (!bounds->rect().contains(in_window)) problems.push_back("outside the window: " + describe(widget));
    // A row too low for what it holds clips it: the text is drawn only inside every parent.
    for (QWidget* parent = widget->parentWidget(); parent && parent != bounds;
         parent = parent->parentWidget()) {
      if (!parent->rect().contains(QRect(widget->mapTo(parent, QPoint(0, 0)), widget->size()))) {
        problems.push_back("clipped by " + describe(parent) + ": " + describe(widget));
        break;
      }
    }
  }
  return problems;
}

// The default size, the smallest of the first version, and what a 1366x768 laptop with a
// 40-pixel task bar leaves inside a 40-pixel frame (title bar and borders): 1366x700 in all.
const QSize SIZES[] = {QSize(980, 820), QSize(860, 720), QSize(1366, 660), QSize(860, 600)};

class Layout : public WindowTest, public ::testing::WithParamInterface<std::string> {
 protected:
  // At every size the log shows eight lines; at the default size every card is in view without
  // scrolling (five cards in three rows leave the settings below them to scroll a little).
  void expect_log_lines_and_settings_whole(QSize size) {
    auto* log = widget<QPlainTextEdit>("log_box");
    EXPECT_GE(log->viewport()->height(), 8 * log->fontMetrics().lineSpacing())
        << size.width() << "x" << size.height();
    if (size == QSize(980, 820)) {
      auto* area = widget<QScrollArea>("settings_scroll");
      EXPECT_EQ(area->verticalScrollBar()->value(), 0);
      EXPECT_LE(widget<QWidget>("cards_row")->geometry().bottom(), area->viewport()->height())
          << size.width();
    }
  }
};

TEST_P(Layout, TextsFitAtDefaultAndMinimumSize) {
  const std::string code = GetParam();
  h.voices = {{"edge:pt-BR-FranciscaNeural", "Microsoft Francisca Online (Natural) - Portuguese (Brazil)",
               "Feminina", std::nullopt}};
  start(R"({"language": ")" + code + R"("})");
  // The longest texts the cards and the voice row show.
  post(StatusEvent{"tiktok", SourceStatus::error, "Usuario um_nome_de_usuario_bem_comprido nao encontrado"});
  post(StatusEvent{"tiktok2", SourceStatus::stopped, ""});
  post(StatusEvent{"tiktok2", SourceStatus::error, t("duplicate_tiktok")});
  post(StatusEvent{"youtube", SourceStatus::waiting, "canal_com_um_nome_longo"});
  post(VoiceStatusEvent{VoiceStatus::error,
                        "Nao foi possivel abrir o microfone: dispositivo ocupado por outro programa"});
  // Edit mode turned on from the overlay: the edit button shows the longer of its two
  // texts in most languages.
  overlay()._on_right_click();

  window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  for (const QSize size : SIZES) {
    window()->resize(size);
    pump(20);
    ASSERT_EQ(window()->size(), size);
    const auto problems = cut_texts(window());
    expect_log_lines_and_settings_whole(size);
    EXPECT_TRUE(problems.empty()) << code << " at " << size.width() << "x" << size.height() << ":\n"
                                  << [&] {
                                       std::string all;
                                       for (const auto& p : problems) all += "  " + p + "\n";
                                       return all;
                                     }();
  }
  overlay().set_editable(false);
}

TEST_P(Layout, TheQueueRowWhilePausedAndTheReadingRulesFitToo) {
  const std::string code = GetParam();
  start(R"({"language": ")" + code + R"("})");
  widget<QPushButton>("queue_pause")->click();  // "Continuar" and its translations are longer
  h.speech->counts = {123, 45, 6789, true};
  window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  widget<QPushButton>("rules_btn")->click();
  QWidget* rules = widget<QWidget>("reading_rules");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(rules));
  for (const QSize size : SIZES) {
    window()->resize(size);
    pump(20);
    std::vector<std::string> problems = cut_texts(window());
    for (const auto& problem : cut_texts(rules)) problems.push_back("rules: " + problem);
    std::string all;
    for (const auto& p : problems) all += "  " + p + "\n";
    EXPECT_TRUE(problems.empty()) << code << " at " << size.width() << "x" << size.height() << ":\n" << all;
  }
}

// The theme is drawn by the style: one style sheet would send every widget it reaches
// through Qt's style-sheet engine, about a tenth of the start-up.
TEST_F(WindowTest, NoWidgetOfTheWindowsCarriesAStyleSheet) {
  start();
  widget<QPushButton>("rules_btn")->click();
  widget<QPushButton>("voice_list_btn")->click();
  pump(20);
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  for (QWidget* widget : QApplication::allWidgets())
    EXPECT_TRUE(widget->styleSheet().isEmpty()) << describe(widget);
}

// The icon file is read only once the window has drawn itself, and it still reaches the window.
TEST_F(WindowTest, TheWindowIconArrivesAfterTheFirstPaint) {
  const auto assets = resource_dir(h.base_dir()) / "assets";
  std::filesystem::create_directories(assets);
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString((assets / "icon.ico").string()), "ICO"));
  start();
  EXPECT_TRUE(window()->windowIcon().isNull());
  window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
  ASSERT_TRUE(QTest::qWaitFor([this] { return !window()->windowIcon().isNull(); }, 5000));
  EXPECT_EQ(window()->windowIcon().pixmap(32, 32).toImage().pixelColor(16, 16), QColor(Qt::red));
}

INSTANTIATE_TEST_SUITE_P(AllLanguages, Layout, ::testing::Values("pt", "en", "es", "fr", "de", "it"));

}  // namespace
}  // namespace vocarel::testing
