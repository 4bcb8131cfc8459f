#include "core/emoji_names.h"

#include <algorithm>
#include <array>

#include "core/i18n.h"

namespace vocarel {
namespace {

using Names = std::array<std::string_view, LANGUAGES.size()>;  // pt, en, es, fr, de, it

constexpr Names HEART = {"coração", "heart", "corazón", "cœur", "Herz", "cuore"};
constexpr Names LAUGHING = {"risada", "laughing", "risa", "rire", "Lachen", "risata"};
constexpr Names SMILE = {"sorriso", "smile", "sonrisa", "sourire", "Lächeln", "sorriso"};
constexpr Names PARTY = {"festa", "party", "fiesta", "fête", "Party", "festa"};
constexpr Names STAR = {"estrela", "star", "estrella", "étoile", "Stern", "stella"};

struct Entry {
  char32_t code_point;
  Names names;
};

// Sorted by code point for the binary search below.
constexpr std::array<Entry, 59> EMOJI_NAMES{{
    {0x2728, {"brilho", "sparkles", "brillos", "étincelles", "Funkeln", "scintille"}},
    {0x2764, HEART},
    {0x2B50, STAR},
    {0x1F31F, STAR},
    {0x1F339, {"rosa", "rose", "rosa", "rose", "Rose", "rosa"}},
    {0x1F381, {"presente", "gift", "regalo", "cadeau", "Geschenk", "regalo"}},
    {0x1F389, PARTY},
    {0x1F440, {"olhos", "eyes", "ojos", "yeux", "Augen", "occhi"}},
    {0x1F44B, {"tchauzinho", "waving hand", "saludo", "coucou", "Winken", "saluto"}},
    {0x1F44D, {"joinha", "thumbs up", "pulgar arriba", "pouce levé", "Daumen hoch", "pollice in su"}},
    {0x1F44F, {"palmas", "applause", "aplausos", "applaudissements", "Applaus", "applausi"}},
    {0x1F451, {"coroa", "crown", "corona", "couronne", "Krone", "corona"}},
    {0x1F480, {"caveira", "skull", "calavera", "crâne", "Totenkopf", "teschio"}},
    {0x1F493, HEART},
    {0x1F495, HEART},
    {0x1F496, HEART},
    {0x1F497, HEART},
    {0x1F499, HEART},
    {0x1F49A, HEART},
    {0x1F49B, HEART},
    {0x1F49C, HEART},
    {0x1F49E, HEART},
    {0x1F4AA, {"força", "flexed biceps", "fuerza", "force", "Muskeln", "forza"}},
    {0x1F4AF, {"cem", "hundred", "cien", "cent", "hundert", "cento"}},
    {0x1F525, {"fogo", "fire", "fuego", "feu", "Feuer", "fuoco"}},
    {0x1F5A4, HEART},
    {0x1F600, SMILE},
    {0x1F601, SMILE},
    {0x1F602, LAUGHING},
    {0x1F603, SMILE},
    {0x1F604, SMILE},
    {0x1F605,
     {"risada sem graça", "nervous laugh", "risa nerviosa", "rire gêné", "verlegenes Lachen",
      "risata nervosa"}},
    {0x1F606, LAUGHING},
    {0x1F609, {"piscadinha", "wink", "guiño", "clin d’œil", "Zwinkern", "occhiolino"}},
    {0x1F60A, SMILE},
    {0x1F60D, {"apaixonado", "heart eyes", "enamorado", "amoureux", "verliebt", "innamorato"}},
    {0x1F60E, {"estiloso", "cool", "genial", "stylé", "cool", "figo"}},
    {0x1F618, {"beijo", "kiss", "beso", "bisou", "Kuss", "bacio"}},
    {0x1F621, {"bravo", "angry", "enojado", "en colère", "wütend", "arrabbiato"}},
    {0x1F622, {"triste", "sad", "triste", "triste", "traurig", "triste"}},
    {0x1F62D, {"chorando", "crying", "llorando", "en larmes", "weinend", "in lacrime"}},
    {0x1F631, {"susto", "scream", "susto", "effroi", "Schrei", "urlo"}},
    {0x1F634, {"sono", "sleepy", "sueño", "sommeil", "müde", "sonno"}},
    {0x1F642, SMILE},
    {0x1F64F,
     {"mãos juntas", "folded hands", "manos juntas", "mains jointes", "gefaltete Hände", "mani giunte"}},
    {0x1F90D, HEART},
    {0x1F914, {"pensando", "thinking", "pensando", "réfléchit", "nachdenklich", "pensieroso"}},
    {0x1F917, {"abraço", "hug", "abrazo", "câlin", "Umarmung", "abbraccio"}},
    {0x1F921, {"palhaço", "clown", "payaso", "clown", "Clown", "pagliaccio"}},
    {0x1F923, LAUGHING},
    {0x1F929, {"encantado", "star-struck", "asombrado", "ébloui", "begeistert", "entusiasta"}},
    {0x1F970, {"carinho", "smiling with hearts", "cariño", "tendresse", "verliebtes Lächeln", "affetto"}},
    {0x1F973, PARTY},
    {0x1F97A,
     {"carinha pidona", "pleading face", "carita suplicante", "visage suppliant", "flehender Blick",
      "faccina supplicante"}},
    {0x1F9E1, HEART},
    {0x1FA75, HEART},
    {0x1FA76, HEART},
    {0x1FA77, HEART},
    {0x1FAF6,
     {"mãos de coração", "heart hands", "manos de corazón", "mains en cœur", "Herzhände", "mani a cuore"}},
}};

constexpr bool sorted_by_code_point() {
  for (std::size_t i = 1; i < EMOJI_NAMES.size(); ++i)
    if (EMOJI_NAMES[i - 1].code_point >= EMOJI_NAMES[i].code_point) return false;
  return true;
}

std::size_t language_column(std::string_view language) {
  for (std::size_t i = 0; i < LANGUAGES.size(); ++i)
    if (LANGUAGES[i].code == language) return i;
  return 1;  // English
}

}  // namespace

std::string_view emoji_name(char32_t code_point, std::string_view language) {
  static_assert(sorted_by_code_point());
  const auto* entry = std::lower_bound(EMOJI_NAMES.begin(), EMOJI_NAMES.end(), code_point,
                                       [](const Entry& e, char32_t c) { return e.code_point < c; });
  if (entry == EMOJI_NAMES.end() || entry->code_point != code_point) return {};
  return entry->names[language_column(language)];
}

}  // namespace vocarel
