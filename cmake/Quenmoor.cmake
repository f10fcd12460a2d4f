# Helpers shared by every library, executable and test of the project.

set(QM_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/pch.h")

# qm_add_library(<name> DIRS <dir>... [DEPS <target>...] [EXCLUDE <dir>...])
# A static library made of every .cpp/.h under the given folders (re-globbed at build time),
# minus the folders listed under EXCLUDE (they belong to other libraries).
function(qm_add_library name)
  cmake_parse_arguments(A "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  set(files)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         "${d}/*.cpp" "${d}/*.h" "${d}/*.qrc")
    list(APPEND files ${found})
  endforeach()
  foreach(x IN LISTS A_EXCLUDE)
    list(FILTER files EXCLUDE REGEX "^${x}/")
  endforeach()
  if(NOT files)
    set(files "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  endif()
  add_library(${name} STATIC ${files})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  target_precompile_headers(${name} PRIVATE "${QM_PCH_HEADER}")
endfunction()

# One precompiled header shared by every test executable.
function(qm_test_pch_target)
  if(NOT TARGET qm_test_pch)
    add_library(qm_test_pch STATIC "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    target_link_libraries(qm_test_pch PUBLIC qm_test_common)
    target_precompile_headers(qm_test_pch PRIVATE "${QM_PCH_HEADER}")
  endif()
endfunction()

# qm_add_tests(<dir> LIBS <target>... [LABELS <label>...])
# Every tst_*.cpp in <dir> becomes one QtTest executable and one CTest test.
function(qm_add_tests dir)
  cmake_parse_arguments(A "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  qm_test_pch_target()
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/tst_*.cpp")
  file(RELATIVE_PATH area "${CMAKE_SOURCE_DIR}/tests" "${dir}")
  string(REPLACE "/" "_" area "${area}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  foreach(t IN LISTS tests)
    get_filename_component(base "${t}" NAME_WE)
    string(REGEX REPLACE "^tst_" "" short "${base}")
    set(exe "tst_${area}_${short}")
    add_executable(${exe} "${t}")
    target_link_libraries(${exe} PRIVATE qm_test_common ${A_LIBS})
    target_precompile_headers(${exe} REUSE_FROM qm_test_pch)
    add_test(NAME "${area}/${short}" COMMAND ${exe})
    set_tests_properties("${area}/${short}" PROPERTIES TIMEOUT ${A_TIMEOUT}
        LABELS "${area};${A_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QM_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts")
  endforeach()
endfunction()
