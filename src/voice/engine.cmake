# Engine side of voice-follow: speech providers (Vosk at run time, PocketSphinx
# built in), microphone capture and the voice service.
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx)
# Debian's pocketsphinx.pc names /usr/include/sphinxbase, which does not exist;
# keep only the include folders that do.
set(sp_sphinx_includes)
foreach(dir IN LISTS POCKETSPHINX_INCLUDE_DIRS)
  if(EXISTS ${dir})
    list(APPEND sp_sphinx_includes ${dir})
  endif()
endforeach()
add_library(sp_pocketsphinx INTERFACE)
target_include_directories(sp_pocketsphinx SYSTEM INTERFACE ${sp_sphinx_includes})
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(SPEEXDSP REQUIRED IMPORTED_TARGET speexdsp)
if(WIN32)
  # Static libraries from the prepared dependencies: their own dependencies
  # (sphinxbase, the Windows audio libraries) come from the private fields.
  target_link_libraries(sp_pocketsphinx INTERFACE ${POCKETSPHINX_STATIC_LDFLAGS})
  set(sp_audio_system_libraries)
else()
  target_link_libraries(sp_pocketsphinx INTERFACE ${POCKETSPHINX_LINK_LIBRARIES})
  # ALSA and JACK only to quiet their printing while PortAudio probes devices.
  pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
  pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
  set(sp_audio_system_libraries PkgConfig::ALSA PkgConfig::JACK)
endif()

add_library(sp_voice STATIC
  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_vosk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_sphinx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sphinx_grammar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/in_child.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav.cpp
  ${CMAKE_CURRENT_LIST_DIR}/semaphore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/noise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service.cpp)
target_include_directories(sp_voice PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(sp_voice
  PUBLIC sp_voice_text sp_ipc sp_platform
  PRIVATE PkgConfig::PORTAUDIO ${sp_audio_system_libraries} sp_pocketsphinx PkgConfig::SAMPLERATE PkgConfig::SPEEXDSP sp_warnings)

# On Windows voice_audio_test skips its real capture (a PulseAudio virtual microphone).
sp_add_test(voice_audio_test ${PROJECT_SOURCE_DIR}/tests/voice_audio_test.cpp LIBS sp_voice)
sp_add_test(voice_noise_test ${PROJECT_SOURCE_DIR}/tests/voice_noise_test.cpp LIBS sp_voice)
sp_add_bench(voice_noise_bench ${PROJECT_SOURCE_DIR}/bench/voice_noise_bench.cpp LIBS sp_voice)
if(WIN32)
  # What the engine does as Windows builds it. Festival runs on the build
  # machine: the test reads the reading it made.
  set(sp_reading_wav ${PROJECT_BINARY_DIR}/tests/voice_data/reading.wav)
  add_custom_command(
    OUTPUT ${sp_reading_wav}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/tests/voice_data
    COMMAND ${PROJECT_SOURCE_DIR}/tests/voice_data/say.sh
            "The quick brown fox jumps over the lazy dog near the river bank" ${sp_reading_wav}
            > ${sp_reading_wav}.words
    DEPENDS ${PROJECT_SOURCE_DIR}/tests/voice_data/say.sh
    COMMENT "Festival reads the Windows voice test's sentence")
  add_custom_target(voice_windows_reading DEPENDS ${sp_reading_wav})
  sp_add_test(voice_windows_test ${PROJECT_SOURCE_DIR}/tests/voice_windows_test.cpp LIBS sp_voice)
  add_dependencies(voice_windows_test voice_windows_reading)
  target_compile_definitions(voice_windows_test PRIVATE READING_WAV="${sp_reading_wav}")
endif()
# These read Festival's speech and a PulseAudio virtual microphone, both
# driven through POSIX shell scripts and processes: Linux only so far.
if(NOT WIN32)
  sp_add_test(voice_engine_test ${PROJECT_SOURCE_DIR}/tests/voice_engine_test.cpp LIBS sp_voice)
  sp_add_test(voice_service_test ${PROJECT_SOURCE_DIR}/tests/voice_service_test.cpp LIBS sp_voice)
endif()
