// Rewrites a chat comment for the speech synthesizer only: typed laughter becomes
// "hahaha" and Brazilian chat abbreviations are spelled out. Shown text stays as received.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vocarel {

struct SlangEntry {
  std::string_view key;          // lower case; matched against whole words ignoring case
  std::string_view replacement;  // written exactly so, whatever the case of the word
};

inline constexpr std::array<SlangEntry, 40> SLANG_MAP{{
    {"vc", "voce"},      {"vcs", "voces"},     {"tb", "tambem"},      {"tbm", "tambem"},
    {"pq", "porque"},    {"blz", "beleza"},    {"q", "que"},          {"qm", "quem"},
    {"td", "tudo"},      {"tds", "todos"},     {"mto", "muito"},      {"mta", "muita"},
    {"hj", "hoje"},      {"vlw", "valeu"},     {"flw", "falou"},      {"dnv", "de novo"},
    {"aki", "aqui"},     {"cmg", "comigo"},    {"ctg", "contigo"},    {"oq", "o que"},
    {"kd", "cade"},      {"pfv", "por favor"}, {"pfvr", "por favor"}, {"gnt", "gente"},
    {"sla", "sei la"},   {"dms", "demais"},    {"mds", "meu deus"},   {"tmj", "tamo junto"},
    {"vdd", "verdade"},  {"naum", "nao"},      {"n", "nao"},          {"abs", "abracos"},
    {"bjo", "beijo"},    {"bj", "beijo"},      {"bjs", "beijos"},     {"fds", "fim de semana"},
    {"sdd", "saudades"}, {"ta", "esta"},       {"to", "estou"},       {"obg", "obrigado"},
}};

// The text with every laugh cluster replaced by "hahaha" and then every slang key by its
// replacement; everything else (spacing, punctuation, emoji, the case of other words) is
// kept byte for byte. A word is a maximal run of Unicode letters, numbers (Nd, Nl, No) and
// underscores; combining marks, punctuation, symbols and emoji separate words, and bytes
// that are not UTF-8 count as separators. A laugh cluster is a word of four or more letters
// all "h" or "a", three or more "k", or four or more all "r" or "s". Both rules ignore
// ASCII letter case only: no other character counts as a case form of these letters.
std::string normalize_for_speech(std::string_view text);

// The same with the slang table only when expand_slang is true: the abbreviations are
// Brazilian Portuguese, and an English "to" must not be read as "estou".
std::string normalize_for_speech(std::string_view text, bool expand_slang);

}  // namespace vocarel
