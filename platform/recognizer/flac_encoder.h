// Encodes captured audio as a complete FLAC file in memory, the upload format of the web
// speech service.
#pragma once

#include <string>

#include "core/recognizer.h"

namespace vocarel {

// The FLAC file (stream header, frames, checksum) of the clip; RecognizerError when libFLAC fails.
std::string encode_flac(const AudioClip& audio);

}  // namespace vocarel
