// Second reference for the start-up benchmark: a window with as many stock Qt widgets as
// Vocarel's main window, in the same arrangement (a header, three cards, a settings panel,
// the log and a footer), with the same kinds of text and five font sizes, but no style sheet
// and none of Vocarel's code. Its time is what Qt itself needs to build, lay out and map a
// window of that size, which the empty-window baseline does not include. It follows the main
// window: a control added there gets its stock counterpart here (the card speakers, the hear
// buttons, the slider values, the OBS overlay row and the speech queue's row are such).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

constexpr int VOICE_COUNT = 132;  // espeak-ng's voices plus the online ones, as on this machine

QLabel* label(QWidget* parent, const QString& text, int size_px = 13, bool bold = false) {
  auto* item = new QLabel(text, parent);
  QFont font = item->font();
  font.setPixelSize(size_px);
  font.setBold(bold);
  item->setFont(font);
  return item;
}

QWidget* row(QWidget* parent, QBoxLayout* column, QHBoxLayout** layout) {
  auto* line = new QWidget(parent);
  *layout = new QHBoxLayout(line);
  column->addWidget(line);
  return line;
}

QComboBox* voice_menu(QWidget* parent) {
  auto* menu = new QComboBox(parent);
  for (int i = 0; i < VOICE_COUNT; ++i) menu->addItem(QString("Voice number %1 (Feminina)").arg(i));
  menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  menu->setMinimumContentsLength(12);
  return menu;
}

// A slider with its value shown beside it, as Vocarel's sliders are.
void slider(QWidget* parent, QHBoxLayout* line, const QString& value) {
  auto* item = new QSlider(Qt::Horizontal, parent);
  item->setFixedWidth(140);
  line->addWidget(item);
  line->addWidget(label(parent, value, 12));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Plain widgets window");
  window.resize(980, 820);
  window.setMinimumSize(860, 720);
  auto* column = new QVBoxLayout(&window);
  QHBoxLayout* line = nullptr;

  QWidget* header = row(&window, column, &line);
  line->addWidget(label(header, "ZEPHRA", 24, true));
  line->addWidget(label(header, "42", 24, true));
  line->addWidget(label(header, "VOCAREL", 14, true));
  auto* subtitle = label(header, "Leitor de chat ao vivo para TikTok e YouTube", 12);
  subtitle->setWordWrap(true);
  line->addWidget(subtitle, 1);
  auto* languages = new QComboBox(header);
  languages->addItems({"Portugues", "English", "Espanol", "Francais", "Deutsch", "Italiano"});
  line->addWidget(languages);
  line->addWidget(label(header, "Idioma"));

  auto* cards = new QWidget(&window);
  auto* cards_row = new QHBoxLayout(cards);
  column->addWidget(cards);
  for (const char* name : {"TikTok", "TikTok 2", "YouTube"}) {
    auto* card = new QFrame(cards);
    card->setFrameShape(QFrame::StyledPanel);
    auto* card_column = new QVBoxLayout(card);
    cards_row->addWidget(card);
    QWidget* title = row(card, card_column, &line);
    line->addWidget(label(title, name, 16, true));
    line->addStretch(1);
    auto* speaker = new QToolButton(title);
    speaker->setText(QString::fromUtf8("\u266A"));
    line->addWidget(speaker);
    line->addWidget(new QCheckBox(title));
    QWidget* entry = row(card, card_column, &line);
    line->addWidget(new QLineEdit(entry), 1);
    line->addWidget(new QPushButton("Aplicar", entry));
    QWidget* status = row(card, card_column, &line);
    line->addWidget(label(status, QString::fromUtf8("\u25CF"), 16));
    auto* status_text = label(status, "Parado", 12);
    status_text->setWordWrap(true);
    line->addWidget(status_text, 1);
  }

  auto* settings = new QFrame(&window);
  settings->setFrameShape(QFrame::StyledPanel);
  auto* rows = new QVBoxLayout(settings);
  column->addWidget(settings);
  QWidget* toggles = row(settings, rows, &line);
  for (const char* text : {"Ler comentarios", "Ler seguidores", "Ler presentes", "Anunciar nome"})
    line->addWidget(new QCheckBox(text, toggles));
  QWidget* voices = row(settings, rows, &line);
  line->addWidget(label(voices, "Voz TikTok:"));
  line->addWidget(voice_menu(voices), 1);
  line->addWidget(new QPushButton("Ouvir", voices));
  line->addWidget(label(voices, "Voz YouTube:"));
  line->addWidget(voice_menu(voices), 1);
  line->addWidget(new QPushButton("Ouvir", voices));
  QWidget* speech = row(settings, rows, &line);
  line->addWidget(label(speech, "Volume:"));
  slider(speech, line, "100%");
  line->addWidget(label(speech, "Velocidade:"));
  slider(speech, line, "175 ppm");
  line->addStretch(1);
  QWidget* overlay = row(settings, rows, &line);
  line->addWidget(label(overlay, "Overlay do chat:"));
  line->addWidget(new QCheckBox(overlay));
  line->addWidget(label(overlay, "Opacidade:"));
  slider(overlay, line, "85%");
  line->addWidget(new QPushButton("Editar posicao do overlay", overlay));
  line->addStretch(1);
  QWidget* browser_overlay = row(settings, rows, &line);
  line->addWidget(label(browser_overlay, "Overlay no OBS:"));
  line->addWidget(new QCheckBox(browser_overlay));
  line->addWidget(new QLineEdit("http://127.0.0.1:17321/overlay?token=3f9c2a7e", browser_overlay), 1);
  line->addWidget(new QPushButton("Copiar", browser_overlay));
  auto* browser_hint = label(browser_overlay, "No OBS, adicione uma fonte Navegador com este endereco", 12);
  browser_hint->setWordWrap(true);
  line->addWidget(browser_hint, 1);
  QWidget* commands = row(settings, rows, &line);
  line->addWidget(label(commands, "Comandos de voz:"));
  line->addWidget(new QCheckBox(commands));
  line->addWidget(new QPushButton("Ver comandos", commands));
  auto* command_status = label(commands, "Desligado", 12);
  command_status->setWordWrap(true);
  line->addWidget(command_status, 1);

  auto* log = new QWidget(&window);
  auto* log_column = new QVBoxLayout(log);
  column->addWidget(log, 1);
  QWidget* queue = row(log, log_column, &line);
  line->addWidget(label(queue, "ATIVIDADE", 12, true));
  line->addStretch(1);
  line->addWidget(label(queue, "Na fila: 0", 12));
  for (const char* text : {"Pular", "Limpar fila", "Pausar", "Regras de leitura"})
    line->addWidget(new QPushButton(text, queue));
  log_column->addWidget(new QPlainTextEdit(log), 1);
  QWidget* test = row(log, log_column, &line);
  auto* platforms = new QComboBox(test);
  platforms->addItems({"TikTok", "YouTube"});
  line->addWidget(platforms);
  line->addWidget(new QLineEdit(test), 1);
  line->addWidget(new QPushButton("Testar", test));

  auto* footer = new QFrame(&window);
  footer->setFrameShape(QFrame::StyledPanel);
  auto* footer_row = new QHBoxLayout(footer);
  column->addWidget(footer);
  footer_row->addWidget(label(footer, "Siga o criador:"));
  footer_row->addWidget(new QPushButton("TikTok", footer));
  footer_row->addWidget(new QPushButton("YouTube", footer));
  footer_row->addStretch(1);
  footer_row->addWidget(label(footer, "Chave PIX:"));
  footer_row->addWidget(new QLineEdit("7f3c2a9e-4b1d-4e8a-9c55-2d0f6b8e1a34", footer));
  footer_row->addWidget(new QPushButton("Copiar", footer));

  window.show();
  return app.exec();
}
