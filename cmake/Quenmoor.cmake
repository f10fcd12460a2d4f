# Helpers shared by every library, executable and test of the project.

set(QM_PCH_HEADER "${CMAKE_SOURCE_DIR}/cmake/pch.h")

option(QUENMOOR_UNITY "Compile the libraries', the stand-in's and the tests' sources in unity batches" ON)
set(QUENMOOR_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")
set(QUENMOOR_TEST_UNITY_BATCH 8 CACHE STRING "Test classes per unity batch of a test executable")

# One precompiled header for the whole build: every library, executable and benchmark reuses it
# (building it takes about as long as compiling a large unit, so it is built once); the tests
# have their own, at their level (qm_test_pch_target below).
# GCC uses a precompiled header only in units that define every macro it was built with, so it is
# built with QtCore's definitions alone (the other modules' headers found by include path):
# every user defines those. -Winvalid-pch (set at the top) reports any unit that cannot use it.
# The targets compiled at -O2 (qm_use_pch ... O2) share a second one built at -O2: g++ 12 crashes in
# its interprocedural passes on an -O2 unit that loads a header precompiled at -O1.
function(qm_pch_target name)
  if(NOT TARGET ${name})
    add_library(${name} STATIC "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    target_link_libraries(${name} PRIVATE Qt6::Core)
    foreach(m Gui Network)
      target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::${m},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_precompile_headers(${name} PRIVATE "${QM_PCH_HEADER}")
    # It has no classes: no moc step, no moc unit.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# The optimisation level. Everything is compiled at -O1 (CMAKE_CXX_FLAGS_RELWITHDEBINFO), the
# tests at -Og; the targets whose own loops show in the benchmarks (JSON coding, table models,
# chart painting) at -O2. QUENMOOR_O2 picks them: "default" (QM_O2_DEFAULT), "all", "none" or a
# list of target names; "all" and "none" build the two folders that compare the levels.
set(QUENMOOR_O2 "default" CACHE STRING "Targets compiled at -O2: default, all, none, or a list of target names")
# The libraries whose benchmarks gain a fifth or more at -O2 (scripts/bench with a folder built
# each way): the JSON coding (the service and the model families that compile their records'
# coding), the research table, the apps models and the analytics models and event decoding; the
# benchmarks, which compile the same templates in their own units, follow them.
# The reverse lookup's table (sorts +57-70 %, filters +50 %) and the dashboard's movers sheet (+41-66 %)
# joined them on the same comparison.
set(QM_O2_DEFAULT quenmoor_service quenmoor_research quenmoor_apps quenmoor_analytics_data quenmoor_analytics_events
    quenmoor_analytics_users quenmoor_analytics_reports quenmoor_reverselookup quenmoor_dashboard qm_bench)

# qm_wants_o2(<target> <out>): whether QUENMOOR_O2 picks the target.
function(qm_wants_o2 t out)
  if(QUENMOOR_O2 STREQUAL "all")
    set(o2 ON)
  elseif(QUENMOOR_O2 STREQUAL "none")
    set(o2 OFF)
  elseif(QUENMOOR_O2 STREQUAL "default")
    if(t IN_LIST QM_O2_DEFAULT)
      set(o2 ON)
    else()
      set(o2 OFF)
    endif()
  elseif(t IN_LIST QUENMOOR_O2)
    set(o2 ON)
  else()
    set(o2 OFF)
  endif()
  set(${out} ${o2} PARENT_SCOPE)
endfunction()

# qm_use_pch(<target>... [O2]): the shared precompiled header for the given targets; with O2 (a
# library, the app or the benchmarks) the target is compiled at -O2 when QUENMOOR_O2 picks it,
# with the header precompiled at that level.
function(qm_use_pch)
  cmake_parse_arguments(A "O2" "" "" ${ARGN})
  qm_pch_target(qm_pch)
  foreach(t IN LISTS A_UNPARSED_ARGUMENTS)
    set(o2 OFF)
    if(A_O2)
      qm_wants_o2(${t} o2)
    endif()
    if(o2)
      qm_pch_target(qm_pch_o2)
      target_compile_options(qm_pch_o2 PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O2>)
      target_compile_options(${t} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-O2>)
      target_precompile_headers(${t} REUSE_FROM qm_pch_o2)
    else()
      target_precompile_headers(${t} REUSE_FROM qm_pch)
    endif()
  endforeach()
  qm_light_moc_unit(${A_UNPARSED_ARGUMENTS})
endfunction()

# qm_light_moc_unit(<target>...): AUTOMOC's mocs_compilation.cpp of these targets is compiled
# without the precompiled header. Every class's moc code is compiled in its own .cpp
# (#include "moc_X.cpp" at the end of X.cpp, see scripts/moc-includes), so that unit is empty and
# loading the precompiled header would be all its cost. A header whose .cpp lacks the line still
# builds: its moc code is then compiled there, parsing Qt's headers itself (slower).
function(qm_light_moc_unit)
  foreach(t IN LISTS ARGN)
    get_target_property(dir ${t} BINARY_DIR)
    set_source_files_properties("${dir}/${t}_autogen/mocs_compilation.cpp" TARGET_DIRECTORY ${t}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()

# qm_unity(<target>... [BATCH <n>] [MAX <m>]): the target's .cpp files are compiled in batches of
# at most <n>, by default QUENMOOR_UNITY_BATCH, or <m> when that is smaller (for a target whose
# files are heavy enough that a batch of the usual size would be the build's slowest step). One
# unit includes several files, so shared headers and template instantiations are compiled once
# per batch rather than once per file. The files are shared out evenly over the fewest batches
# (ten files in batches of eight make two of five, not eight and two), so no batch is larger than
# it needs to be. Every file-local name (anonymous namespace, static) must therefore be unique
# within its target. A file that cannot share a unit sets the source property
# SKIP_UNITY_BUILD_INCLUSION (qm_unity_skip below).
function(qm_unity)
  cmake_parse_arguments(A "" "BATCH;MAX" "" ${ARGN})
  if(NOT QUENMOOR_UNITY)
    return()
  endif()
  if(NOT A_BATCH)
    set(A_BATCH ${QUENMOOR_UNITY_BATCH})
  endif()
  if(A_MAX AND A_MAX LESS A_BATCH)
    set(A_BATCH ${A_MAX})
  endif()
  foreach(t IN LISTS A_UNPARSED_ARGUMENTS)
    get_target_property(sources ${t} SOURCES)
    set(count 0)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\.cpp$")
        get_source_file_property(skip "${source}" SKIP_UNITY_BUILD_INCLUSION)
        if(NOT skip)
          math(EXPR count "${count} + 1")
        endif()
      endif()
    endforeach()
    set(size ${A_BATCH})
    if(count GREATER A_BATCH AND A_BATCH GREATER 0)
      math(EXPR batches "(${count} + ${A_BATCH} - 1) / ${A_BATCH}")
      math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
    endif()
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                          UNITY_BUILD_BATCH_SIZE ${size})
    # GCC takes an included .cpp for a header and warns about its coroutine frames holding
    # file-local types; in a file compiled alone that is fine, and so it is in a batch.
    target_compile_options(${t} PRIVATE -Wno-subobject-linkage)
  endforeach()
endfunction()

# qm_unity_skip(<file>...): files compiled alone even in a unity build, called in the
# CMakeLists.txt that defines their target, before the target (qm_unity shares out the other
# files). Only for a real reason: e.g. a unit that alone takes most of a batch's time (it would
# make its batch the slowest step).
macro(qm_unity_skip)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endmacro()

# qm_add_library(<name> DIRS <dir>... [DEPS <target>...] [EXCLUDE <dir>...] [NO_UNITY] [UNITY_MAX <m>])
# A static library made of every .cpp/.h under the given folders (re-globbed at build time),
# minus the folders listed under EXCLUDE (they belong to other libraries). Its .cpp files are
# compiled in unity batches (qm_unity, at most <m> files a batch with UNITY_MAX: for a library
# whose files are heavy enough that a batch of the usual size is the build's slowest step)
# unless NO_UNITY is given.
function(qm_add_library name)
  cmake_parse_arguments(A "NO_UNITY" "UNITY_MAX" "DIRS;DEPS;EXCLUDE" ${ARGN})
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
  qm_use_pch(${name} O2)
  if(NOT A_NO_UNITY)
    qm_unity(${name} MAX ${A_UNITY_MAX})
  endif()
endfunction()

# The main() shared by every test executable (tests/runner).
function(qm_test_runner_target)
  if(NOT TARGET qm_test_runner)
    add_library(qm_test_runner STATIC "${CMAKE_SOURCE_DIR}/tests/runner/TestRunner.cpp"
                                      "${CMAKE_SOURCE_DIR}/tests/runner/TestRunner.h")
    target_include_directories(qm_test_runner PUBLIC "${CMAKE_SOURCE_DIR}/tests")
    set_target_properties(qm_test_runner PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# The test executables' own precompiled header (cmake/pch-tests.h: the shared one's headers plus
# Qt Test, the common Qt Widgets headers and QCoro), built at their -Og with the definitions every
# test unit has: the link set they all share (qm_test_common), in the folder that defines them
# (Qt Test's QT_TESTCASE_BUILDDIR/SOURCEDIR name the target's folder). Its level matters most:
# an -Og unit that loads a header precompiled at -O1 compiles the header's inline code at -O1,
# switching levels function by function, and took half again as long (all test units: about
# 1,030 CPU-s with the shared header, 750 with this one on the same loaded machine).
function(qm_test_pch_target)
  if(NOT TARGET qm_pch_tests)
    add_library(qm_pch_tests STATIC "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    target_link_libraries(qm_pch_tests PRIVATE qm_test_common)
    target_compile_options(qm_pch_tests PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
    target_precompile_headers(qm_pch_tests PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch-tests.h")
    set_target_properties(qm_pch_tests PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# qm_add_tests(<dir> LIBS <target>... [LABELS <label>...] [TIMEOUT <s>] [UNITY_MAX <m>])
# Every tst_*.cpp in <dir> (re-globbed at build time) is one test class of the area's executable
# "qmtests_<area>" and one CTest test "<area>/<short>" (tst_<short>.cpp) that runs only that
# class, in a process of its own. Test files keep the usual QTEST_MAIN(Class) + "tst_x.moc" form:
# a generated unit per file turns that line into a registration (cmake/TestClassUnit.cpp.in).
# "tst_<area>_<short>" stays a build target name (it builds the area's executable).
function(qm_add_tests dir)
  cmake_parse_arguments(A "" "TIMEOUT;UNITY_MAX" "LIBS;LABELS" ${ARGN})
  qm_test_runner_target()
  file(GLOB tests CONFIGURE_DEPENDS "${dir}/tst_*.cpp")
  if(NOT tests)
    return()
  endif()
  list(SORT tests)
  file(RELATIVE_PATH area_path "${CMAKE_SOURCE_DIR}/tests" "${dir}")
  string(REPLACE "/" "_" area "${area_path}")
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # An instrumented build (scripts/sanitize) runs several times slower: its limits grow with it.
  math(EXPR A_TIMEOUT "${A_TIMEOUT} * ${QUENMOOR_TEST_TIMEOUT_SCALE}")
  set(exe "qmtests_${area}")
  set(units)
  set(names)
  foreach(t IN LISTS tests)
    get_filename_component(base "${t}" NAME_WE)
    string(REGEX REPLACE "^tst_" "" short "${base}")
    set(QM_TEST_NAME "${short}")
    string(MAKE_C_IDENTIFIER "${short}" QM_TEST_ID)
    set(QM_TEST_FILE "${t}")
    get_filename_component(QM_TEST_FILE_NAME "${t}" NAME)
    set(unit "${CMAKE_CURRENT_BINARY_DIR}/classes/${area}/${base}.cpp")
    configure_file("${CMAKE_SOURCE_DIR}/cmake/TestClassUnit.cpp.in" "${unit}" @ONLY)
    # The generated unit is what is compiled; the test file itself is listed (not compiled) so
    # that AUTOMOC makes its "tst_x.moc".
    set_source_files_properties("${t}" PROPERTIES HEADER_FILE_ONLY ON)
    set_source_files_properties("${unit}" PROPERTIES SKIP_AUTOMOC ON OBJECT_DEPENDS "${t}")
    list(APPEND units "${unit}" "${t}")
    list(APPEND names "${short}")
  endforeach()
  add_executable(${exe} ${units})
  target_link_libraries(${exe} PRIVATE qm_test_runner qm_test_common ${A_LIBS})
  # The test code itself needs no optimising (the code under test is the libraries', built as
  # shipped); -Og compiles the test units a tenth faster than -O1 and still runs them briskly.
  target_compile_options(${exe} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
  qm_test_pch_target()
  target_precompile_headers(${exe} REUSE_FROM qm_pch_tests)
  qm_light_moc_unit(${exe})
  # The classes of an area are compiled in unity batches too, so a test file's file-local names
  # (anonymous namespace, static) must be unique within its area: name them after the file.
  qm_unity(${exe} BATCH ${QUENMOOR_TEST_UNITY_BATCH} MAX ${A_UNITY_MAX})
  foreach(short IN LISTS names)
    add_test(NAME "${area}/${short}" COMMAND ${exe} "${short}")
    # The allocator keeps up to 256 MB of freed memory instead of handing it back at once: the
    # stand-in's report workers and the screenshots allocate and free large blocks over and over,
    # and each one given back came again as fresh pages (the heaviest test spent a third of
    # its CPU on page faults).
    set_tests_properties("${area}/${short}" PROPERTIES TIMEOUT ${A_TIMEOUT}
        LABELS "${area};${A_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QM_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts;MALLOC_TRIM_THRESHOLD_=268435456;MALLOC_TOP_PAD_=67108864")
    # The old per-class target names still build (they build the area's executable).
    if(NOT TARGET "tst_${area}_${short}")
      add_custom_target("tst_${area}_${short}")
      add_dependencies("tst_${area}_${short}" ${exe})
    endif()
  endforeach()
endfunction()

# qm_light_moc_runs(): every AUTOMOC target of the build runs moc with the project's own include
# folders only (the source and build trees). moc follows a class's header into each header it
# includes, and reading Qt's and the standard library's headers was nearly all of its time (0.3 s a
# class, 0.02 s without them). It needs nothing from them: it knows Qt's macros itself and writes
# the same code, except that a Qt header's Q_MOC_INCLUDE lines (QSslError, QTextCursor) are then
# not copied into the output; no class of ours uses those types in its signals or properties, and
# one that did would fail to compile rather than misbehave. Called once, after every target is
# defined.
function(qm_light_moc_runs)
  get_target_property(QM_MOC_EXECUTABLE Qt6::moc LOCATION)
  if(NOT QM_MOC_EXECUTABLE)
    return()
  endif()
  # A shell case pattern: the folders quoted (a path may hold spaces), their subfolders too.
  set(QM_MOC_KEPT_PATTERNS "\"-I${CMAKE_SOURCE_DIR}\"|\"-I${CMAKE_SOURCE_DIR}\"/*|\"-I${CMAKE_BINARY_DIR}\"|\"-I${CMAKE_BINARY_DIR}\"/*")
  set(wrapper "${CMAKE_BINARY_DIR}/qm-moc.sh")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/moc.sh.in" "${wrapper}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs "${CMAKE_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(automoc ${t} AUTOMOC)
      if(automoc)
        set_target_properties(${t} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
      endif()
    endforeach()
  endwhile()
endfunction()
