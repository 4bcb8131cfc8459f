// The activity log's lines of one poll handed to the log panel together, and the speech
// debug log's place.
#include "ui/app.h"
#include "ui/views/log_panel.h"

namespace vocarel {

void VocarelApp::_flush_logs() {
  if (_log_pending.isEmpty() || !_log_panel) return;
  _log_panel->append_lines(_log_pending);
  _log_pending.clear();
}

std::filesystem::path VocarelApp::_debug_log_path() const {
  // Never the shared temporary folder: the log holds viewers' words, and a link planted
  // there would lead them into another account's files.
  return (_components.temp_dir.empty() ? std::filesystem::path(".") : _components.temp_dir) /
         "vocarel_tts_debug.log";
}

}  // namespace vocarel
