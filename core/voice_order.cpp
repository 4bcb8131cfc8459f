/*
 * Chooses a default voice and a menu order for an interface language. Both work from a lower-case
 * language tag taken from each voice, grade the voices of that language by region, and put online
 * voices before local ones when the rest is equal. Results are positions in the caller's list,
 * valid only while that list keeps its order.
 */
#include "core/voice_order.h"

#include <algorithm>
#include <tuple>

#include "core/edge_engine.h"
#include "core/i18n.h"

namespace vocarel {

namespace {

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = '-';  // some synthesizers write pt_BR
  }
  return out;
}

std::string primary_of(std::string_view tag) { return std::string(tag.substr(0, tag.find('-'))); }

// The region a language's speakers of this program mostly use.
std::string usual_region_tag(std::string_view language) {
  if (language == "pt") return "pt-br";
  if (language == "en") return "en-us";
  return std::string(language) + "-" + std::string(language);  // es-es, fr-fr, de-de, it-it
}

// 0: the usual region, 1: another region of the language, 2: another language.
int closeness(const Voice& voice, std::string_view language) {
  const std::string tag = voice_language_tag(voice);
  // language must be a bare lower-case code such as "pt"; "pt-BR" would match no voice.
  if (tag.empty() || primary_of(tag) != language) return 2;
  // For "en", "en-us" gives 0 and "en-gb" gives 1. The added hyphen lets longer tags count only at
  // a part boundary.
  return tag == usual_region_tag(language) || tag.starts_with(usual_region_tag(language) + "-") ? 0 : 1;
}

std::size_t interface_language_rank(std::string_view primary) {
  for (std::size_t i = 0; i < LANGUAGES.size(); ++i) {
    if (LANGUAGES[i].code == primary) return i;
  }
  return LANGUAGES.size();
}

}  // namespace

std::string voice_language_tag(const Voice& voice) {
  if (is_edge_voice(voice.id)) {
    // "edge:pt-BR-FranciscaNeural": the tag is the name's first two parts.
    const std::string_view name = std::string_view(voice.id).substr(PREFIX.size());
    const std::size_t first = name.find('-');
    const std::size_t second = first == std::string_view::npos ? first : name.find('-', first + 1);
    // A name with fewer than two hyphens yields no tag, and its voice counts as having no known
    // language.
    return second == std::string_view::npos ? std::string() : ascii_lower(name.substr(0, second));
  }
  if (!voice.languages || voice.languages->empty()) return {};
  return ascii_lower(voice.languages->front());
}

std::optional<std::size_t> default_voice_index(const std::vector<Voice>& voices, std::string_view language) {
  if (voices.empty()) return std::nullopt;
  std::optional<std::size_t> best;
  // Worse than any key reached below, which is at most {1, 1}. Region weighs before origin, so a
  // local usual-region voice {0, 1} beats an online one from elsewhere {1, 0}.
  std::tuple<int, int> best_key{3, 2};
  for (std::size_t i = 0; i < voices.size(); ++i) {
    const int close = closeness(voices[i], language);
    if (close == 2) continue;
    const std::tuple<int, int> key{close, is_edge_voice(voices[i].id) ? 0 : 1};
    // Strictly less, so the earliest voice wins a tie.
    if (key < best_key) {
      best_key = key;
      best = i;
    }
  }
  return best.value_or(0);
}

std::vector<std::size_t> voice_menu_order(const std::vector<Voice>& voices, std::string_view language) {
  struct Entry {
    std::size_t group_rank;  // 0 the interface language, then the language menu, then others
    std::string group_tag;   // orders the other languages among themselves
    int close;
    int local;
    std::size_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(voices.size());
  for (std::size_t i = 0; i < voices.size(); ++i) {
    const std::string tag = voice_language_tag(voices[i]);
    const std::string primary = primary_of(tag);
    Entry e{};
    e.index = i;
    e.local = is_edge_voice(voices[i].id) ? 0 : 1;
    if (tag.empty()) {
      // Last of all, past the unlisted languages, which get LANGUAGES.size() + 1.
      e.group_rank = LANGUAGES.size() + 2;
    } else if (primary == language) {
      e.group_rank = 0;
      e.close = closeness(voices[i], language);
    } else {
      e.group_rank = interface_language_rank(primary) + 1;
      // Listed languages are already told apart by rank; the others share one and need the tag to
      // stay grouped.
      if (e.group_rank == LANGUAGES.size() + 1) e.group_tag = primary;
    }
    entries.push_back(std::move(e));
  }
  // Stability keeps the list's own order among voices equal in all four fields.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.group_rank, a.group_tag, a.close, a.local) <
           std::tie(b.group_rank, b.group_tag, b.close, b.local);
  });
  std::vector<std::size_t> order;
  order.reserve(entries.size());
  for (const Entry& e : entries) order.push_back(e.index);
  return order;
}

}  // namespace vocarel
