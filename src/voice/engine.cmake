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
  # No eSpeak NG for Windows (see phonemiser.win32.cpp).
  set(sp_phonemiser ${CMAKE_CURRENT_LIST_DIR}/phonemiser.win32.cpp)
  set(sp_phonemiser_libraries)
else()
  pkg_check_modules(ESPEAK_NG REQUIRED IMPORTED_TARGET espeak-ng)
  set(sp_phonemiser ${CMAKE_CURRENT_LIST_DIR}/phonemiser.posix.cpp)
  set(sp_phonemiser_libraries PkgConfig::ESPEAK_NG)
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
  ${CMAKE_CURRENT_LIST_DIR}/pronouncers.cpp
  ${sp_phonemiser}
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
  PRIVATE PkgConfig::PORTAUDIO ${sp_audio_system_libraries} ${sp_phonemiser_libraries} sp_pocketsphinx PkgConfig::SAMPLERATE PkgConfig::SPEEXDSP sp_warnings)

# On Windows voice_audio_test skips its real capture (a PulseAudio virtual microphone).
sp_add_test(voice_audio_test ${PROJECT_SOURCE_DIR}/tests/voice_audio_test.cpp LIBS sp_voice)
sp_add_test(letter_to_sound_test ${PROJECT_SOURCE_DIR}/tests/letter_to_sound_test.cpp LIBS sp_voice)
sp_add_test(voice_noise_test ${PROJECT_SOURCE_DIR}/tests/voice_noise_test.cpp LIBS sp_voice)
sp_add_bench(voice_noise_bench ${PROJECT_SOURCE_DIR}/bench/voice_noise_bench.cpp LIBS sp_voice)
if(WIN32)
  # What only Windows does: PortAudio's WASAPI host API, thread names for debuggers.
  sp_add_test(voice_windows_test ${PROJECT_SOURCE_DIR}/tests/voice_windows_test.cpp LIBS sp_voice)
endif()
if(WIN32)
  # Windows cannot run the readers: every reading the tests ask say() for
  # (tests/voice_data/readings.txt, one "en|es text" a line) is synthesised
  # here into reading-N.wav and its word timings.
  set(sp_readings_dir ${PROJECT_BINARY_DIR}/tests/voice_data/readings)
  set(sp_readings_list ${PROJECT_SOURCE_DIR}/tests/voice_data/readings.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${sp_readings_list})
  file(STRINGS ${sp_readings_list} sp_readings ENCODING UTF-8)
  set(sp_reading_files)
  set(sp_index 0)
  foreach(sp_line IN LISTS sp_readings)
    string(SUBSTRING "${sp_line}" 0 2 sp_lang)
    string(SUBSTRING "${sp_line}" 3 -1 sp_text)
    if(sp_lang STREQUAL "es")
      set(sp_reader ${PROJECT_SOURCE_DIR}/tests/voice_data/say_es.py)
    else()
      set(sp_reader ${PROJECT_SOURCE_DIR}/tests/voice_data/say.sh)
    endif()
    set(sp_wav ${sp_readings_dir}/reading-${sp_index}.wav)
    add_custom_command(
      OUTPUT ${sp_wav}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${sp_readings_dir}
      COMMAND ${sp_reader} "${sp_text}" ${sp_wav} > ${sp_wav}.words
      DEPENDS ${sp_reader}
      COMMENT "Reading ${sp_index} of the voice tests")
    list(APPEND sp_reading_files ${sp_wav})
    math(EXPR sp_index "${sp_index} + 1")
  endforeach()
  add_custom_target(voice_test_readings_made DEPENDS ${sp_reading_files})
endif()
# What a voice test links to find its readings: none needed on Linux.
add_library(sp_voice_test_readings INTERFACE)
if(WIN32)
  add_dependencies(sp_voice_test_readings voice_test_readings_made)
  target_compile_definitions(sp_voice_test_readings INTERFACE SP_READINGS_DIR="${sp_readings_dir}")
endif()
target_link_libraries(voice_audio_test PRIVATE sp_voice_test_readings)  # shares their support

# The main() of the test programs that load speech models: on Windows each is
# started again as the child process that first loads a model (in_child.h).
add_library(sp_voice_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/voice_data/test_main.cpp)
target_link_libraries(sp_voice_test_main PUBLIC GTest::gtest PRIVATE sp_voice sp_warnings)

sp_add_test(voice_engine_test ${PROJECT_SOURCE_DIR}/tests/voice_engine_test.cpp
            LIBS sp_voice sp_voice_test_readings sp_pocketsphinx MAIN sp_voice_test_main)
sp_add_test(voice_service_test ${PROJECT_SOURCE_DIR}/tests/voice_service_test.cpp
            LIBS sp_voice sp_voice_test_readings MAIN sp_voice_test_main)
sp_add_bench(voice_recogniser_bench ${PROJECT_SOURCE_DIR}/bench/voice_recogniser_bench.cpp LIBS sp_voice)
if(TARGET voice_recogniser_bench)
  target_compile_definitions(voice_recogniser_bench PRIVATE SP_RESOURCES="${PROJECT_SOURCE_DIR}/resources")
endif()
