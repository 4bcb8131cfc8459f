# The application class (a library, so UI tests can build it with fake components) and
# the program itself, which adds the real components.
add_library(vocarel_app STATIC
  app.cpp
  app_cards.cpp
  app_geometry.cpp
  app_audio_device.cpp
  app_controls.cpp
  app_hotkeys.cpp
  app_narration.cpp
  app_reading.cpp
  app_settings.cpp
  app_style.cpp
  app_voice.cpp
  app_window_helpers.cpp
  app_web_overlay.cpp
  app_wrapping_row.cpp
  qt_translations.cpp
  hotkey_field.cpp
  views/log_panel.cpp
  views/queue_bar.cpp
  views/reading_rules_dialog.cpp
  views/setting_binding.cpp
  views/settings_panel.cpp
  views/source_card.cpp)
vocarel_target_defaults(vocarel_app)
set_target_properties(vocarel_app PROPERTIES AUTOMOC ON)
target_link_libraries(vocarel_app PUBLIC Qt6::Widgets vocarel_foundation vocarel_speech vocarel_page_speech vocarel_widgets vocarel_overlay)
target_compile_definitions(vocarel_app PRIVATE
  CREATOR_TIKTOK_URL="${CREATOR_TIKTOK_URL}"
  CREATOR_YOUTUBE_URL="${CREATOR_YOUTUBE_URL}"
  PIX_KEY="${PIX_KEY}")

# The one-launch-per-user lock and the request that shows the running window.
add_library(vocarel_single_instance STATIC single_instance.cpp)
vocarel_target_defaults(vocarel_single_instance)
target_link_libraries(vocarel_single_instance PUBLIC Qt6::Widgets)

add_executable(vocarel
  ${PROJECT_SOURCE_DIR}/main.cpp
  default_components.cpp)
vocarel_target_defaults(vocarel)
target_link_libraries(vocarel PRIVATE vocarel_app vocarel_process vocarel_speech vocarel_speech_synth vocarel_audio
  vocarel_edge_tts vocarel_tiktok vocarel_tiktok_live vocarel_youtube vocarel_youtube_chat vocarel_twitch vocarel_twitch_irc vocarel_kick vocarel_kick_pusher vocarel_http vocarel_voice
  vocarel_recognizer vocarel_web_overlay vocarel_hotkeys vocarel_single_instance vocarel_instance)
if(NOT WIN32)
  # OpenSSL is opened at its first use (platform/openssl_on_demand), so the program does not
  # name OpenSSL's libraries among those loaded at exec.
  target_link_libraries(vocarel PRIVATE vocarel_openssl_on_demand)
  target_link_options(vocarel PRIVATE LINKER:--as-needed)
endif()
if(WIN32)
  # The icon Explorer shows, the version information and the manifest.
  enable_language(RC)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/vocarel.rc.in ${CMAKE_CURRENT_BINARY_DIR}/vocarel.rc @ONLY)
  target_sources(vocarel PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/vocarel.rc)
endif()
target_compile_definitions(vocarel PRIVATE VOCAREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# The program sits at the top of the build folder, where `make run` and the scripts expect it.
set_target_properties(vocarel PROPERTIES WIN32_EXECUTABLE ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
