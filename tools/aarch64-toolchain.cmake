# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu); its programs run
# on this machine under user-mode emulation (qemu-user-static), which ctest puts before every test command.
# Used with -DTESSARO_AUDIO_PATH_ONLY=ON: the target has JUCE's module sources (they are compiled here) but
# none of the plug-in's graphical libraries.
#
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=tools/aarch64-toolchain.cmake \
#         -DTESSARO_AUDIO_PATH_ONLY=ON && cmake --build build-aarch64 && ctest --test-dir build-aarch64

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The target's C library and loader, for the emulator.
set(TESSARO_TARGET_ROOT /usr/aarch64-linux-gnu)
find_program(TESSARO_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(TESSARO_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${TESSARO_QEMU_AARCH64};-L;${TESSARO_TARGET_ROOT}")
endif()

# JUCE's CMake files and module sources do not depend on the processor: take the build machine's.
if(NOT JUCE_DIR)
    file(GLOB TESSARO_JUCE_CONFIG_DIRS /usr/lib/*/cmake/JUCE-7.0.5)
    if(TESSARO_JUCE_CONFIG_DIRS)
        list(GET TESSARO_JUCE_CONFIG_DIRS 0 TESSARO_JUCE_CONFIG_DIR)
        set(JUCE_DIR "${TESSARO_JUCE_CONFIG_DIR}" CACHE PATH "JUCE's CMake package")
    endif()
endif()
