# Settings every target of the project links: language level, warnings, sanitizers.
add_library(trackvane_config INTERFACE)
target_compile_features(trackvane_config INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(trackvane_config INTERFACE -Wall -Wextra -Wpedantic)
target_include_directories(trackvane_config INTERFACE "${PROJECT_SOURCE_DIR}/src")
target_compile_definitions(trackvane_config INTERFACE TRACKVANE_VERSION="${PROJECT_VERSION}")

if(TRACKVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang: configure with CMAKE_CXX_COMPILER=clang++")
    endif()
    # Every library is instrumented for coverage; the targets link libFuzzer itself.
    target_compile_options(trackvane_config INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(trackvane_config INTERFACE -fsanitize=address,undefined)
endif()

if(TRACKVANE_SANITIZE)
    target_compile_options(trackvane_config INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(trackvane_config INTERFACE -fsanitize=address,undefined)
endif()

# What every Qt target links on top: no Qt keywords (the core names things
# "signals" and "slots"), and no silent conversion between QString and 8-bit
# text, so each call says which encoding its bytes are in.
add_library(trackvane_qt_config INTERFACE)
target_link_libraries(trackvane_qt_config INTERFACE trackvane_config)
target_compile_definitions(trackvane_qt_config INTERFACE QT_NO_KEYWORDS QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII)
