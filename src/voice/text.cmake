# Text side of voice-follow: spoken forms and the script aligner. Pure C++ on
# ICU, so it builds and tests without audio or a speech engine.
add_library(sp_voice_text STATIC
  ${CMAKE_CURRENT_LIST_DIR}/normalize.cpp
  ${CMAKE_CURRENT_LIST_DIR}/aligner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spanish_phones.cpp
  ${CMAKE_CURRENT_LIST_DIR}/letter_to_sound.cpp)
target_include_directories(sp_voice_text PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(sp_voice_text
  PUBLIC ICU::uc ICU::i18n nlohmann_json::nlohmann_json
  PRIVATE sp_warnings)

sp_add_test(normalize_test ${PROJECT_SOURCE_DIR}/tests/normalize_test.cpp LIBS sp_voice_text)
sp_add_test(spanish_phones_test ${PROJECT_SOURCE_DIR}/tests/spanish_phones_test.cpp LIBS sp_voice_text)
sp_add_test(aligner_test ${PROJECT_SOURCE_DIR}/tests/aligner_test.cpp LIBS sp_voice_text)
sp_add_bench(voice_text_bench ${PROJECT_SOURCE_DIR}/bench/voice_text_bench.cpp LIBS sp_voice_text)
