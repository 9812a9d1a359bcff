# Warnings are errors in our own targets; third-party headers come in as system includes.
function(corvina_strict_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)
  # g++ 12 reports false overlaps inside libstdc++'s string concatenation at -O3 (GCC bug 105329,
  # fixed in g++ 13); drop this when the toolchain moves on.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  # Sanitizer instrumentation makes g++ report variables in libstdc++ (std::regex, std::function) as maybe
  # uninitialised that are not; GCC documents these false positives under -fsanitize.
  if(CORVINA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()
