# The in-process tests of the audio path alone (TESSARO_AUDIO_PATH_ONLY): the blocks, the modules, the chain
# and the message-thread hand-off, in one program. GoogleTest is built here from Debian's sources
# (libgtest-dev), for whatever processor the build is for; a cross build runs every test under its emulator.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(TESSARO_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources")
add_subdirectory("${TESSARO_GOOGLETEST_SOURCES}" "${CMAKE_CURRENT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
include(GoogleTest)

file(GLOB_RECURSE TESSARO_AUDIO_PATH_TEST_SOURCES CONFIGURE_DEPENDS
     "${CMAKE_CURRENT_SOURCE_DIR}/dsp/*.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/modules/*.cpp")
# The hand-over stress runs the whole plug-in, with its presets and its face.
list(FILTER TESSARO_AUDIO_PATH_TEST_SOURCES EXCLUDE REGEX "/ReverbHandOverStressTest\\.cpp$")
list(APPEND TESSARO_AUDIO_PATH_TEST_SOURCES
     "${CMAKE_CURRENT_SOURCE_DIR}/chain/TessaroProcessorTest.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/core/MessageThreadHandOffTest.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/core/PageMemoryTest.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/HandOffsPending.cpp"
     "${CMAKE_CURRENT_SOURCE_DIR}/TestMain.cpp")

add_executable(tessaro_audio_path_tests ${TESSARO_AUDIO_PATH_TEST_SOURCES})
target_include_directories(tessaro_audio_path_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
target_compile_definitions(tessaro_audio_path_tests PRIVATE
    TESSARO_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources"
    TESSARO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(tessaro_audio_path_tests PRIVATE tessaro_code tessaro_flags GTest::gtest)
set_target_properties(tessaro_audio_path_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
# Under emulation on a loaded machine a program runs many times slower: the limits only catch a hang.
if(CMAKE_CROSSCOMPILING)
    gtest_discover_tests(tessaro_audio_path_tests DISCOVERY_TIMEOUT 600 PROPERTIES TIMEOUT 1800)
else()
    gtest_discover_tests(tessaro_audio_path_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
endif()
