# The libFuzzer targets in fuzz/ (scripts/fuzz builds them in build-fuzz/ with
# clang). Everything built with the option on is instrumented for coverage and
# runs under AddressSanitizer and UndefinedBehaviorSanitizer; a compiler
# without libFuzzer leaves the targets out with a warning.
option(KELVO_FUZZ "Build the libFuzzer targets in fuzz/" OFF)
set(KELVO_FUZZ_SUPPORTED OFF)
if(KELVO_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
  ]] KELVO_FUZZER_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(KELVO_FUZZER_LINKS)
    set(KELVO_FUZZ_SUPPORTED ON)
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  else()
    message(WARNING "${CMAKE_CXX_COMPILER} cannot build libFuzzer targets; fuzz/ is left out")
  endif()
endif()
