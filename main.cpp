// Vocarel's entry point: prepares the process, migrates and reads the settings, applies
// the theme and hands over to VocarelApp until the main window is closed.
#include <QApplication>
#include <filesystem>
#include <iostream>
#include <memory>
#include <utility>

#include "base/files/paths.h"
#include "core/command_line.h"
#include "core/config.h"
#include "core/i18n.h"
#include "core/settings.h"
#include "platform/instance/instance_channel.h"
#include "platform/process/process_setup.h"
#include "ui/app.h"
#include "ui/default_components.h"
#include "ui/single_instance.h"
#include "ui/theme.h"

namespace {

// An installed (packaged) build keeps its resources beside the executable, in the
// resources/ subfolder; a run from the build tree uses the source folder that holds this
// file, where assets/ lives.
std::filesystem::path find_base_dir() {
  const std::filesystem::path exe_dir = vocarel::executable_dir();
  std::error_code ec;
  if (std::filesystem::is_directory(exe_dir / vocarel::PACKAGED_RESOURCE_SUBDIR / "assets", ec))
    return exe_dir;
  const std::filesystem::path source_dir(VOCAREL_SOURCE_DIR);
  if (std::filesystem::is_directory(source_dir, ec)) return source_dir;
  return exe_dir;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vocarel;
  CommandLine command_line = parse_command_line(argc, argv);
  if (command_line.action != CommandLineAction::Run) return command_line.answer(std::cout, std::cerr);
  redirect_missing_output_streams();
  make_dpi_aware();
  const std::filesystem::path base_dir = find_base_dir();

  _migrate_old_config(base_dir);

  // The data folder normally exists or can be made; if not, keep the settings for this
  // run in the private temporary folder and tell the user in the window.
  std::filesystem::path data_folder;
  std::string data_error;
  try {
    data_folder = data_dir();
  } catch (const std::exception& e) {
    // The settings hold API keys: a folder of this user's alone, never the shared one.
    std::error_code ec;
    try {
      data_folder = private_temp_dir() / APP_DATA_DIRNAME;
    } catch (const std::exception&) {
      data_folder = std::filesystem::current_path(ec) / APP_DATA_DIRNAME;
    }
    if (std::filesystem::create_directory(data_folder, ec)) restrict_folder_to_user(data_folder);
    // The window words it in the interface language, with the folder it used instead.
    data_error = e.what();
    std::cerr << "[Vocarel] data folder unavailable (" << data_error << "); settings in "
              << data_folder.string() << std::endl;
  }

  // A second launch would read every live again and speak each comment twice: it shows the
  // running program's window instead and ends as a success.
  SingleInstance instance(data_folder, make_instance_channel(data_folder));
  if (!instance.is_first()) {
    const bool shown = instance.ask_running_to_show();
    std::cerr << "[Vocarel] already running for " << data_folder.string()
              << (shown ? "; its window was brought to the front" : "; it did not answer") << std::endl;
    return 0;
  }

  // Read once, here: the language is needed before any window exists, the service addresses
  // and keys (the environment's and the hand-set members) go to the components, and the
  // window keeps the rest.
  auto settings = std::make_unique<Settings>(data_folder);
  set_language(settings->get(setting::LANGUAGE));

  // Made before the window system connection: the voice catalogue starts reading on a
  // worker meanwhile.
  AppComponents components = default_components(settings->runtime_settings());

  QApplication application(command_line.toolkit_argc, command_line.toolkit_argv.data());
  application.setApplicationName("Vocarel");
  application.setQuitOnLastWindowClosed(false);  // _on_close ends the loop itself
  apply_theme(base_dir);

  VocarelApp app(base_dir, data_folder, std::move(settings), std::move(components), data_error);
  instance.show_on_request(app.main_window());
  return app.run();
}
