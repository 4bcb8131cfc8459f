// A comment's text as the voice reads it: links said as the word for "link" with their
// site, runs of emoji left out or said by name, typed laughter as "hahaha" and, for a
// Portuguese interface, the Brazilian chat abbreviations spelled out. The log and the
// overlays keep the text as received.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vocarel {

// What the voice does with emoji: leave them out, or say the name of each (a repeat once).
enum class EmojiSpeech { skip, name };

std::string_view emoji_speech_word(EmojiSpeech mode);
std::optional<EmojiSpeech> emoji_speech_from_word(std::string_view word);

// Every address in text ("http://…", "https://…" or "www.…", up to the next blank, without
// the punctuation that ends a sentence) replaced by the word for "link" in language with
// the site's name: "https://www.youtube.com/watch?v=x" reads "link do youtube" in Portuguese.
std::string speak_links(std::string_view text, std::string_view language);

// Every run of emoji (pictographs with their skin tones, variation selectors, joiners,
// flags and keycaps, and the blanks between them) left out, or replaced by the names of
// the emoji in it, in language, each name once per run; an emoji without a name in the
// table is left out. The blanks around a run that is left out become one.
std::string speak_emoji(std::string_view text, EmojiSpeech mode, std::string_view language);

// The whole rewrite for speech: links, then laughter and (only for "pt") slang, then emoji.
std::string text_for_speech(std::string_view text, std::string_view language, EmojiSpeech emoji);

}  // namespace vocarel
