# Finds sherpa-onnx's C API where PyPI's sherpa-onnx-core wheel puts it: headers and shared libraries inside
# the Python package, with no CMake or pkg-config file. The package is looked for in the Python environment
# SherpaOnnx_PYTHON (by default the project's own, made by `scripts/install-deps neural`), which tells its
# folders with `python -m sherpa_onnx --cflags / --c-api-libs`; SherpaOnnx_ROOT may name the package folder.
#
# Gives the imported target SherpaOnnx::c_api (c-api.h and libsherpa-onnx-c-api.so, which finds the
# libonnxruntime.so beside it by its own $ORIGIN RPATH), SherpaOnnx_LIBRARY_DIR (for a build RPATH) and SherpaOnnx_LIBRARIES (both libraries' files, to
# install beside the program).
set(SherpaOnnx_PYTHON "${PROJECT_SOURCE_DIR}/.venv/bin/python" CACHE FILEPATH
    "Python environment that holds the sherpa-onnx-core package")

set(_sherpa_include_hints)
set(_sherpa_library_hints)
if(SherpaOnnx_ROOT)
  list(APPEND _sherpa_include_hints "${SherpaOnnx_ROOT}/include")
  list(APPEND _sherpa_library_hints "${SherpaOnnx_ROOT}/lib")
endif()
if(EXISTS "${SherpaOnnx_PYTHON}")
  foreach(_sherpa_flag --cflags --c-api-libs)
    execute_process(COMMAND "${SherpaOnnx_PYTHON}" -m sherpa_onnx ${_sherpa_flag}
                    OUTPUT_VARIABLE _sherpa_flags OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE _sherpa_status)
    if(_sherpa_status EQUAL 0)
      separate_arguments(_sherpa_flags UNIX_COMMAND "${_sherpa_flags}")
      foreach(_sherpa_word ${_sherpa_flags})
        if(_sherpa_word MATCHES "^-I(.+)")
          list(APPEND _sherpa_include_hints "${CMAKE_MATCH_1}")
        elseif(_sherpa_word MATCHES "^-L(.+)")
          list(APPEND _sherpa_library_hints "${CMAKE_MATCH_1}")
        endif()
      endforeach()
    endif()
  endforeach()
endif()

find_path(SherpaOnnx_INCLUDE_DIR sherpa-onnx/c-api/c-api.h HINTS ${_sherpa_include_hints})
find_library(SherpaOnnx_C_API_LIBRARY sherpa-onnx-c-api HINTS ${_sherpa_library_hints})
find_library(SherpaOnnx_ONNXRUNTIME_LIBRARY onnxruntime HINTS ${_sherpa_library_hints} NO_DEFAULT_PATH)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(SherpaOnnx
  REQUIRED_VARS SherpaOnnx_C_API_LIBRARY SherpaOnnx_ONNXRUNTIME_LIBRARY SherpaOnnx_INCLUDE_DIR
  REASON_FAILURE_MESSAGE "run scripts/install-deps neural (it makes ${PROJECT_SOURCE_DIR}/.venv with sherpa-onnx-core), or set SherpaOnnx_PYTHON")

if(SherpaOnnx_FOUND AND NOT TARGET SherpaOnnx::c_api)
  get_filename_component(SherpaOnnx_LIBRARY_DIR "${SherpaOnnx_C_API_LIBRARY}" DIRECTORY)
  set(SherpaOnnx_LIBRARIES "${SherpaOnnx_C_API_LIBRARY}" "${SherpaOnnx_ONNXRUNTIME_LIBRARY}")
  add_library(SherpaOnnx::c_api SHARED IMPORTED)
  set_target_properties(SherpaOnnx::c_api PROPERTIES
    IMPORTED_LOCATION "${SherpaOnnx_C_API_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${SherpaOnnx_INCLUDE_DIR}")
endif()
mark_as_advanced(SherpaOnnx_INCLUDE_DIR SherpaOnnx_C_API_LIBRARY SherpaOnnx_ONNXRUNTIME_LIBRARY)
