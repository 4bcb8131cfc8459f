// A phrase heard on the speakers while it is still being made: its samples (or its MP3,
// decoded frame by frame) join the process's one mixer output as they come.
#pragma once

#include <atomic>
#include <memory>

#include "core/phrase_output.h"

namespace vocarel {

// Opens the output for one phrase (see OpenPhraseOutput). Throws std::runtime_error when the
// audio output cannot be opened. Several may sound at once; they are mixed.
std::unique_ptr<PhraseOutput> open_speaker_output(const PhraseFormat& format, const std::atomic<bool>& stop);

// What open_speaker_output gives where libmpg123 cannot be opened (and on Windows): an MP3
// phrase is kept until it is whole, then decoded by the mixer from memory and heard.
std::unique_ptr<PhraseOutput> open_speaker_output_playing_mp3_whole(const PhraseFormat& format,
                                                                    const std::atomic<bool>& stop);

}  // namespace vocarel
