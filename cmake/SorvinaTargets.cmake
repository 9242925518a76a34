# Helpers shared by every deliverable: sources are found by folder, so adding a
# file to a deliverable needs no CMake edit.

# Writes CONTENT to PATH only when the file does not hold it already, so a
# configure run leaves files (and what is built from them) untouched.
function(sorvina_write_if_changed path content)
  if(EXISTS ${path})
    file(READ ${path} existing)
    if(existing STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# Collects the C++ sources under DIR, leaving out tests/ and Resources/.
function(sorvina_collect_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       ${dir}/*.cpp ${dir}/*.h)
  list(FILTER found EXCLUDE REGEX "/tests/")
  list(FILTER found EXCLUDE REGEX "/Resources/")
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The sources of target NAME under DIR; a target with no code yet still builds,
# from a generated empty unit.
function(sorvina_sources_or_stub out name dir)
  sorvina_collect_sources(srcs ${dir})
  set(cpp ${srcs})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    sorvina_write_if_changed(${stub} "// ${name} has no code of its own yet.\n")
    list(APPEND srcs ${stub})
  endif()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# Unity (jumbo) builds, SORVINA_UNITY_BUILD: the target's sources compile as
# units of up to SORVINA_UNITY_BATCH_SIZE files (a shared library's of up to
# SORVINA_LIBRARY_UNITY_BATCH_SIZE: BATCH names which), so the Qt, Cairo and
# GoogleTest headers are parsed once per unit instead of once per file.
function(sorvina_unity_build target)
  if(NOT SORVINA_UNITY_BUILD)
    return()
  endif()
  set(batch ${SORVINA_UNITY_BATCH_SIZE})
  if(ARGC GREATER 1)
    set(batch ${ARGV1})
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  # Inside a unit GCC takes each source for a header and warns about types in
  # anonymous namespaces used by the file's own classes, which are right in a
  # source file.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# Sources under DIR (paths relative to it) that keep a file-local name (an
# anonymous namespace's or a static one) that another source of the same
# target also keeps: a unity build compiles each of them on its own. Call it
# from the CMakeLists.txt that makes the target.
function(sorvina_unity_skip dir)
  set(files ${ARGN})
  list(TRANSFORM files PREPEND ${dir}/)
  set_source_files_properties(${files} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Precompiled header, SORVINA_PRECOMPILED_HEADERS: every test program and
# test support library reuses one header of GoogleTest, Qt's core classes and
# the standard library (SorvinaTestHeaders, tests/support), compiled once, in
# place of parsing them once per program. Measured with GCC 12, a test unit
# of eleven to twelve seconds saves three of parsing and spends two of system
# time loading the header; the libraries' optimized units (which spend a fifth
# of their time parsing) lose by one, headers of Qt's widgets and Platform
# make it a loss, and the small moc units skip it. No source relies on it:
# with the option off the tree builds the same, which shows an include that a
# test forgot.
option(SORVINA_PRECOMPILED_HEADERS "Precompile the headers every test program reads" ON)

# TARGET (test code, compiled with sorvina_test_code_options) takes the test
# programs' precompiled header; its moc unit, which reads none of it, does not.
function(sorvina_test_headers target)
  if(SORVINA_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM SorvinaTestHeaders)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_source_files_properties(
        ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
endfunction()

# A library's calls to its own functions, and the function addresses its
# virtual tables hold, bind to its own definitions when it is linked: the
# dynamic linker then looks up a few tens of thousands fewer symbols when a
# program starts. (Objects keep one definition for the whole process.)
include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,-Bsymbolic-functions SORVINA_HAVE_BSYMBOLIC_FUNCTIONS)

# A shared library made of every source under its folder.
function(sorvina_add_library name dir)
  sorvina_sources_or_stub(srcs ${name} ${dir})
  add_library(${name} SHARED ${srcs})
  if(SORVINA_HAVE_BSYMBOLIC_FUNCTIONS)
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
  sorvina_unity_build(${name} ${SORVINA_LIBRARY_UNITY_BATCH_SIZE})
  target_include_directories(${name} PUBLIC ${dir})
  # Classes registered by this library belong to the bundle of this name.
  target_compile_definitions(${name} PRIVATE SORVINA_BUNDLE_NAME="${name}")
  # A framework's bundle in the runnable tree: Frameworks/<Name>/.
  sorvina_copy_bundle_files(${name} ${dir} ${SORVINA_TREE}/Frameworks/${name})
endfunction()

# After TARGET builds, copies the Info.plist and Resources/ of the source
# folder DIR (those it has) into the bundle folder BUNDLE.
function(sorvina_copy_bundle_files target dir bundle)
  if(EXISTS ${dir}/Info.plist)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy ${dir}/Info.plist ${bundle}/Info.plist)
  endif()
  if(EXISTS ${dir}/Resources)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir}/Resources ${bundle}/Resources)
  endif()
endfunction()

# Test code (the programs, their fixtures, the support library) compiles
# without optimization unless SORVINA_OPTIMIZE_TESTS is on: a test body runs
# once and the code it tests stays optimized in its library, while the
# optimizer's passes over GoogleTest's expanded macros took half of the test
# programs' compile time.
option(SORVINA_OPTIMIZE_TESTS "Optimize the test programs' own code too" OFF)
function(sorvina_test_code_options target)
  if(NOT SORVINA_OPTIMIZE_TESTS)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# One test program per area (unless GROUPED, below): every folder under DIR/tests that holds .cpp files
# becomes "<prefix>_<folder>", and .cpp files directly in DIR/tests become
# "<prefix>". Each program links the support library (a main that sets up Qt)
# and the libraries given. A folder DIR/tests/support holds the library's own
# shared test fixtures: it is no test program but "<prefix>Support", linked
# into every program of the library (as object files, so that every fixture
# class registers).
#
# The areas listed after ON_X_SERVER (folder names) test windows, events, drag
# loops, the clipboard, drag and drop or input methods: each of their tests
# runs on an X server of its own (Xvfb, started by the support main) through
# Qt's xcb platform; every other test runs on Qt's offscreen platform.
#
# The targets listed after DEPENDS are built before every program: what the
# tests read besides what they link (a program's tree, its bundle files).
#
# The areas listed after C_LOCALE run in the C locale (LC_ALL C.UTF-8, but
# for sanitized builds), as servers and containers often do: what they test
# (hyphenation) must take its language from the text, never from the user's
# locale.
#
# GROUPED compiles the library's areas together, so their common headers are
# parsed once per unit and not once per area, and links one program per
# platform environment: "<prefix>" holds the offscreen areas (and the .cpp
# files directly in DIR/tests), "<prefix>_X" the areas listed after
# ON_X_SERVER, "<prefix>_CLocale" and "<prefix>_X_CLocale" those listed after
# C_LOCALE. Sources of one program share unity units across areas, so a
# file-local name must be unique among all of the library's tests. Each test
# is still found by name and runs alone under CTest. The CMakeLists.txt beside
# the library asks sorvina_test_area_target for the program holding an area
# (to add a link or a dependency for it), grouped or not.
function(sorvina_add_tests prefix dir)
  if(NOT SORVINA_BUILD_TESTS OR NOT EXISTS ${dir}/tests)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 2 arg "GROUPED" "" "ON_X_SERVER;DEPENDS;C_LOCALE")
  set(libs ${arg_UNPARSED_ARGUMENTS})
  file(GLOB_RECURSE support_srcs CONFIGURE_DEPENDS ${dir}/tests/support/*.cpp)
  if(support_srcs)
    add_library(${prefix}Support OBJECT ${support_srcs})
    sorvina_test_code_options(${prefix}Support)
    sorvina_unity_build(${prefix}Support)
    sorvina_test_headers(${prefix}Support)
    target_include_directories(${prefix}Support PUBLIC ${dir}/tests/support)
    target_link_libraries(${prefix}Support PUBLIC ${libs} SorvinaTestSupport Qt6::Test)
    target_compile_definitions(${prefix}Support PRIVATE
      SORVINA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      SORVINA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    list(APPEND libs ${prefix}Support)
  endif()
  # Grouped, the sources of each program gather here, under the program's
  # suffix ("_" stands for none).
  set(group_suffixes "_" "_X" "_CLocale" "_X_CLocale")
  foreach(suffix ${group_suffixes})
    set(group_srcs${suffix})
  endforeach()
  file(GLOB top CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
  if(top)
    if(arg_GROUPED)
      list(APPEND group_srcs_ ${top})
    else()
      sorvina_add_test_program(${prefix} "${top}" "${libs}" OFF)
      if(arg_DEPENDS)
        add_dependencies(${prefix} ${arg_DEPENDS})
      endif()
    endif()
  endif()
  file(GLOB entries LIST_DIRECTORIES true ${dir}/tests/*)
  set(found_x_areas)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry})
      get_filename_component(area ${entry} NAME)
      file(GLOB_RECURSE area_srcs CONFIGURE_DEPENDS ${entry}/*.cpp)
      if(area_srcs AND NOT area STREQUAL "data" AND NOT area STREQUAL "fixtures"
         AND NOT area STREQUAL "support")
        set(on_x OFF)
        set(suffix "_")
        if(area IN_LIST arg_ON_X_SERVER)
          set(on_x ON)
          set(suffix "_X")
          list(APPEND found_x_areas ${area})
        endif()
        set(c_locale OFF)
        if(area IN_LIST arg_C_LOCALE)
          set(c_locale ON)
          string(REGEX REPLACE "^_$" "" suffix "${suffix}")
          string(APPEND suffix "_CLocale")
        endif()
        if(arg_GROUPED)
          list(APPEND group_srcs${suffix} ${area_srcs})
          string(REGEX REPLACE "^_$" "" program_suffix "${suffix}")
          set_property(GLOBAL PROPERTY SORVINA_TEST_AREA_${prefix}_${area} ${prefix}${program_suffix})
        else()
          sorvina_add_test_program(${prefix}_${area} "${area_srcs}" "${libs}" ${on_x} ${c_locale})
          set_property(GLOBAL PROPERTY SORVINA_TEST_AREA_${prefix}_${area} ${prefix}_${area})
          if(arg_DEPENDS)
            add_dependencies(${prefix}_${area} ${arg_DEPENDS})
          endif()
        endif()
      endif()
    endif()
  endforeach()
  foreach(suffix ${group_suffixes})
    if(group_srcs${suffix})
      set(on_x OFF)
      if(suffix MATCHES "^_X")
        set(on_x ON)
      endif()
      set(c_locale OFF)
      if(suffix MATCHES "_CLocale$")
        set(c_locale ON)
      endif()
      string(REGEX REPLACE "^_$" "" program_suffix "${suffix}")
      sorvina_add_test_program(${prefix}${program_suffix} "${group_srcs${suffix}}" "${libs}"
        ${on_x} ${c_locale})
      if(arg_DEPENDS)
        add_dependencies(${prefix}${program_suffix} ${arg_DEPENDS})
      endif()
    endif()
  endforeach()
  foreach(area ${arg_ON_X_SERVER})
    if(NOT area IN_LIST found_x_areas)
      message(FATAL_ERROR "${prefix}: no test area \"${area}\" to run on the X server")
    endif()
  endforeach()
endfunction()

# OUT names the program that holds the test area AREA of the tests added as
# PREFIX (its own program, or the grouped one); empty when there is none, as
# in a tree built without tests.
function(sorvina_test_area_target out prefix area)
  get_property(target GLOBAL PROPERTY SORVINA_TEST_AREA_${prefix}_${area})
  set(${out} "${target}" PARENT_SCOPE)
endfunction()

# Seconds that each test program took as one process (its "_whole" entry) in
# a cold CI run on two cores. CTest starts the entries of highest COST first;
# a fresh build folder has no earlier run's times, and without them a long
# program started late keeps one core busy alone at the end of the suite.
# Programs not listed take a cost of 1 (a few seconds at most); refresh the
# figures when a program's time changes by much (ctest's own times are in
# Testing/Temporary/CTestCostData.txt of a build folder that ran the suite).
set(SORVINA_WHOLE_TEST_SECONDS
  StandardLayoutViewTests_X 320
  SorvinaTests_Walk 250
  SorvinaTests_RandomWalk 240
  SorvinaTests_Launch 116
  VRNSorvinaAppKitTests_X 48
  VRNAppKitTests 43
  VRNSorvinaCoreTests 41
  PlatformTests 39
  SorvinaTests_Windows 34
  VRNSorvinaCoreTests_X 34
  SorvinaTests_Documents 30
  VRNSorvinaCoreTests_CLocale 26
  PlatformTests_X 16
  QORAppKitTests_X 14
  VRNAppKitTests_X 13
  VRNHyphenatorTests_CLocale 8
  VRNSorvinaAppKitTests 5
  AlbarindTests_X 5)

function(sorvina_add_test_program name srcs libs on_x)
  set(c_locale ${ARGV4})
  add_executable(${name} ${srcs})
  sorvina_test_code_options(${name})
  sorvina_test_headers(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Every test program may drive real widgets with Qt's test events.
  target_link_libraries(${name} PRIVATE ${libs} SorvinaTestSupport Qt6::Test)
  target_compile_definitions(${name} PRIVATE
    SORVINA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SORVINA_BINARY_DIR="${CMAKE_BINARY_DIR}"
    SORVINA_TREE_DIR="${SORVINA_TREE}")
  # A test file that cannot share a unit with the others (see CMakeLists.txt
  # beside the library) is marked SKIP_UNITY_BUILD_INCLUSION there.
  sorvina_unity_build(${name})
  set(extra_environment)
  set(test_timeout 300)
  set(discovery_timeout 5)
  if(SORVINA_SANITIZE OR SORVINA_FUZZ)
    # Sanitized code runs several times slower; the long randomized runs
    # (hundreds of commands undone and redone) need the extra time.
    set(test_timeout 1200)
    # Listing a program's tests starts it too: sanitized programs load
    # slower than the default 5 s allows on a busy machine.
    set(discovery_timeout 120)
    # Caches that libraries keep until the process ends are not our leaks.
    # The suppressions name library functions, which only full stacks show
    # (the libraries are built without frame pointers).
    set(extra_environment ENVIRONMENT_MODIFICATION
        "LSAN_OPTIONS=set:fast_unwind_on_malloc=0:suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp")
  endif()
  if(on_x)
    set(platform_environment "SORVINA_TEST_PLATFORM=xcb")
  else()
    set(platform_environment "QT_QPA_PLATFORM=offscreen")
  endif()
  if(c_locale AND NOT extra_environment)
    # LC_ALL rules over LANG and every other locale variable. (Discovered
    # tests take one value per property: it goes apart from ENVIRONMENT.)
    set(extra_environment ENVIRONMENT_MODIFICATION "LC_ALL=set:C.UTF-8")
  endif()
  if(on_x)
    list(APPEND platform_environment LABELS "x-server")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT ${discovery_timeout}
    PROPERTIES ENVIRONMENT ${platform_environment} TIMEOUT ${test_timeout}
    ${extra_environment})
  # The whole program once more as one process, as a developer runs it:
  # state that one test leaves behind for the next (a shared mode, a
  # singleton, a registry) shows here and not in the one-test runs above.
  # scripts/test runs these (label "whole") and each test alone only for a
  # program that fails.
  add_test(NAME ${name}_whole COMMAND ${name})
  math(EXPR whole_timeout "${test_timeout} * 6")
  set_tests_properties(${name}_whole PROPERTIES ENVIRONMENT ${platform_environment}
    TIMEOUT ${whole_timeout} ${extra_environment})
  set_property(TEST ${name}_whole APPEND PROPERTY LABELS whole)
  list(FIND SORVINA_WHOLE_TEST_SECONDS ${name} cost_index)
  set(whole_cost 1)
  if(cost_index GREATER_EQUAL 0)
    math(EXPR cost_index "${cost_index} + 1")
    list(GET SORVINA_WHOLE_TEST_SECONDS ${cost_index} whole_cost)
  endif()
  set_tests_properties(${name}_whole PROPERTIES COST ${whole_cost})
endfunction()

# A plug-in module: a folder "<Name>.plugin" in PlugIns/ (or System/) of the
# runnable tree with the module, its Info.plist and its Resources.
function(sorvina_add_plugin name dir folder)
  sorvina_sources_or_stub(srcs ${name} ${dir})
  add_library(${name} MODULE ${srcs})
  sorvina_unity_build(${name})
  target_compile_definitions(${name} PRIVATE SORVINA_BUNDLE_NAME="${name}")
  set(out ${SORVINA_TREE}/${folder}/${name}.plugin)
  set_target_properties(${name} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${out}
    BUILD_RPATH "${SORVINA_TREE}/lib" INSTALL_RPATH "$ORIGIN/../../lib")
  target_link_libraries(${name} PRIVATE Platform QORFoundation QORAppKit VRNAppKit VRNSorvinaCore VRNSorvinaAppKit)
  sorvina_copy_bundle_files(${name} ${dir} ${out})
endfunction()

# The soname of the shared library FILE, in OUT: a library that is loaded on
# first use (dlopen) is named by it, as the dynamic linker would have.
function(sorvina_soname out file)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE failed)
  if(failed OR NOT headers MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "The soname of ${file} cannot be read")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
