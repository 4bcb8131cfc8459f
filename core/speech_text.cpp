#include "core/speech_text.h"

#include <utf8proc.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/net/url.h"
#include "core/emoji_names.h"
#include "core/i18n.h"
#include "core/text_normalize.h"

namespace vocarel {
namespace {

// The code point at text[at] and its length; a byte that starts no valid sequence reads
// as U+FFFD of length 1.
std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
  utf8proc_int32_t c = 0;
  const auto used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                     static_cast<utf8proc_ssize_t>(text.size() - at), &c);
  if (used <= 0) return {0xFFFD, 1};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(used)};
}

bool is_blank(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return true;
  const auto category = utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->category;
  return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL ||
         category == UTF8PROC_CATEGORY_ZP;
}

// ---- links ------------------------------------------------------------------------------

bool starts_link(std::string_view text, std::size_t at) {
  const std::string head = ascii_lower(text.substr(at, 8));
  return head.starts_with("https://") || head.starts_with("http://") || head.starts_with("www.");
}

bool at_word_start(std::string_view text, std::size_t at) {
  if (at == 0) return true;
  const auto before = static_cast<unsigned char>(text[at - 1]);
  return before < 0x80 && !std::isalnum(before) && before != '_' && before != '.' && before != '/';
}

// Where an address that starts at `at` ends: the next blank, less the punctuation that
// closes a sentence or a bracket around it.
std::size_t link_end(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size()) {
    const auto [c, length] = code_point_at(text, end);
    if (is_blank(c)) break;
    end += length;
  }
  while (end > at && std::string_view(".,;:!?)]}>\"'").find(text[end - 1]) != std::string_view::npos) --end;
  return end;
}

// What the voice calls the site: its name without "www." or "m." and without the ending
// (www.youtube.com is read as youtube); a short name keeps its ending ("bit.ly", "kick.com").
std::string site_name(std::string_view address) {
  std::string_view rest = address;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos)
    rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  rest = rest.substr(0, rest.find(':'));
  std::string host = ascii_lower(rest);
  for (std::string_view prefix : {"www.", "m."})
    if (host.starts_with(prefix)) host.erase(0, prefix.size());
  std::vector<std::string> labels;
  for (std::size_t start = 0; start <= host.size();) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (labels.size() < 2 || labels.front().empty()) return host;
  // "com.br", "co.uk": the name is the label before both.
  std::size_t name = labels.size() - 2;
  if (name > 0 && labels[name].size() <= 3 && labels.back().size() == 2) --name;
  if (labels[name].size() < 6) return labels[name] + "." + labels[name + 1];
  return labels[name];
}

// ---- emoji ------------------------------------------------------------------------------

bool is_pictograph(char32_t c) {
  const auto bound = utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass;
  return bound == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC || bound == UTF8PROC_BOUNDCLASS_E_ZWG ||
         bound == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR;
}

// What may follow a pictograph inside one emoji: the joiner, variation selectors, skin
// tones, the keycap mark and the tag characters of subdivision flags.
bool is_emoji_part(char32_t c) {
  return c == 0x200D || c == 0xFE0E || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3 ||
         (c >= 0xE0020 && c <= 0xE007F);
}

struct EmojiRun {
  std::size_t end = 0;                  // byte after the run's last emoji
  std::vector<std::string_view> names;  // each once, in order
};

EmojiRun read_emoji_run(std::string_view text, std::size_t at, std::string_view language) {
  EmojiRun run;
  std::size_t pos = at;
  bool joined = false;  // a joiner came last: the next pictograph is part of the same emoji
  while (pos < text.size()) {
    const auto [c, length] = code_point_at(text, pos);
    if (is_pictograph(c) || is_emoji_part(c)) {
      if (is_pictograph(c) && !joined) {
        const std::string_view name = emoji_name(c, language);
        if (!name.empty() && std::find(run.names.begin(), run.names.end(), name) == run.names.end())
          run.names.push_back(name);
      }
      joined = c == 0x200D;
      pos += length;
      run.end = pos;
      continue;
    }
    if (!is_blank(c)) break;
    // Blanks belong to the run only when another emoji follows them.
    std::size_t next = pos;
    while (next < text.size() && is_blank(code_point_at(text, next).first))
      next += code_point_at(text, next).second;
    if (next >= text.size() || !is_pictograph(code_point_at(text, next).first)) break;
    pos = next;
    joined = false;
  }
  return run;
}

}  // namespace

std::string_view emoji_speech_word(EmojiSpeech mode) { return mode == EmojiSpeech::skip ? "skip" : "name"; }

std::optional<EmojiSpeech> emoji_speech_from_word(std::string_view word) {
  if (word == "skip") return EmojiSpeech::skip;
  if (word == "name") return EmojiSpeech::name;
  return std::nullopt;
}

std::string speak_links(std::string_view text, std::string_view language) {
  std::string out;
  std::size_t emitted = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!starts_link(text, at) || !at_word_start(text, at)) continue;
    const std::size_t end = link_end(text, at);
    const std::string site = site_name(text.substr(at, end - at));
    out.append(text, emitted, at - emitted);
    out +=
        site.empty() ? t_in(language, "spoken_link_alone") : t_in(language, "spoken_link", {{"text", site}});
    emitted = end;
    at = end - 1;
  }
  if (emitted == 0) return std::string(text);
  out.append(text, emitted, std::string_view::npos);
  return out;
}

std::string speak_emoji(std::string_view text, EmojiSpeech mode, std::string_view language) {
  std::string out;
  std::size_t emitted = 0;
  std::size_t pos = 0;
  bool changed = false;
  while (pos < text.size()) {
    const auto [c, length] = code_point_at(text, pos);
    if (!is_pictograph(c)) {
      pos += length;
      continue;
    }
    const EmojiRun run = read_emoji_run(text, pos, language);
    std::string said;
    if (mode == EmojiSpeech::name) {
      for (const std::string_view name : run.names) {
        if (!said.empty()) said += ' ';
        said += name;
      }
    }
    std::string_view before = text.substr(emitted, pos - emitted);
    std::size_t after = run.end;
    if (said.empty()) {
      // Left out: the blanks on both sides become one, and none at either end of the text.
      while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
      while (after < text.size() && text[after] == ' ') ++after;
      out.append(before);
      if (!out.empty() && after < text.size()) out += ' ';
    } else {
      out.append(before);
      if (!out.empty() && out.back() != ' ') out += ' ';
      out += said;
      if (after < text.size() && text[after] != ' ') out += ' ';
    }
    emitted = after;
    pos = after;
    changed = true;
  }
  if (!changed) return std::string(text);
  out.append(text, emitted, std::string_view::npos);
  return out;
}

std::string text_for_speech(std::string_view text, std::string_view language, EmojiSpeech emoji) {
  const std::string linked = speak_links(text, language);
  return speak_emoji(normalize_for_speech(linked, language == "pt"), emoji, language);
}

}  // namespace vocarel
