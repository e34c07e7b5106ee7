# Helpers that give every folder of the tree the same standard, warnings and Qt defines,
# so that each CMakeLists.txt is one short call.

# A sanitizer build (-DKESTRUNE_SANITIZE=ON, in its own build folder): every target of the tree, the
# layers, the shared library App, the host and each test, is compiled and linked with ASan and UBSan.
# Undefined behaviour stops the program, so a test that meets it fails rather than printing and passing.
# The tests then run with the options below. Leak checking is off for now: at exit it reports memory
# held for the whole run (the brand pictures' renderers, Qt's style and palette data) and the day close's
# column holders, still to be sorted into caches and real leaks.
set(KESTRUNE_TEST_ENV "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
if(KESTRUNE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  list(APPEND KESTRUNE_TEST_ENV
    "ASAN_OPTIONS=detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:detect_leaks=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

function(kestrune_set_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  target_compile_definitions(${target} PRIVATE
    QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER QT_DISABLE_DEPRECATED_BEFORE=0x060400)
endfunction()

# kestrune_add_layer(<name> SOURCES ... [LINKS ...])
# A static, position-independent library of one folder; gathered into the shared library App.
function(kestrune_add_layer name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LINKS})
  kestrune_set_defaults(${name})
  set_property(GLOBAL APPEND PROPERTY KESTRUNE_LAYERS ${name})
endfunction()

# kestrune_add_feature(<name> SOURCES ... [LINKS ...]): src/features/<name>, on top of every layer.
function(kestrune_add_feature name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  kestrune_add_layer(feature_${name} SOURCES ${A_SOURCES} LINKS ui services state data core platform ${A_LINKS})
endfunction()

# kestrune_link_app(<target> <scope> <links>...): links <links>, with the shared library App in place of
# every layer among them, so that a test or bench program runs the very library the host ships. Linked
# from the layers' archives instead, each of some sixty programs carried its own copy of the whole app
# and its debug info: 13 GB for one build.
function(kestrune_link_app target scope)
  get_property(layers GLOBAL PROPERTY KESTRUNE_LAYERS)
  set(links)
  set(needs_app FALSE)
  foreach(lib IN LISTS ARGN)
    if(lib IN_LIST layers)
      set(needs_app TRUE)
    else()
      list(APPEND links ${lib})
    endif()
  endforeach()
  if(needs_app)
    list(PREPEND links App)
  endif()
  target_link_libraries(${target} ${scope} ${links})
endfunction()

# Test names of the picture-taking tests that live beside ordinary tests in one executable.
set(KESTRUNE_PICTURE_TESTS "*Screenshots*:*ScreenShots*")

# kestrune_add_test(<name> SOURCES ... [LINKS ...]): one GoogleTest executable, registered with CTest,
# run headless and with Qt's test-mode standard paths (set by the shared test main). Its picture-taking
# tests (named as in KESTRUNE_PICTURE_TESTS) run apart, as "<name>_pictures" under the label "pictures".
function(kestrune_add_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  kestrune_link_app(${name} PRIVATE test_support ${A_LINKS} GTest::gtest GTest::gmock)
  kestrune_set_defaults(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${KESTRUNE_PICTURE_TESTS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${KESTRUNE_TEST_ENV}")
  add_test(NAME ${name}_pictures COMMAND ${name} --gtest_filter=${KESTRUNE_PICTURE_TESTS})
  set_tests_properties(${name}_pictures PROPERTIES LABELS pictures ENVIRONMENT "${KESTRUNE_TEST_ENV}")
endfunction()

# kestrune_add_bench(<name> SOURCES ... [LINKS ...]): a Google Benchmark executable, built, never run by CI.
function(kestrune_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  kestrune_link_app(${name} PRIVATE ${A_LINKS} benchmark::benchmark)
  kestrune_set_defaults(${name})
endfunction()

# kestrune_add_pictures(<name> SOURCES ... [LINKS ...]): a GoogleTest executable that draws screens and
# pages to PNG for a person to look at. Registered with CTest under the label "pictures", which the test
# run leaves out; scripts/screenshots.sh runs them with KESTRUNE_SCREENSHOTS naming the output folder.
function(kestrune_add_pictures name)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  kestrune_link_app(${name} PRIVATE test_support ${A_LINKS} GTest::gtest GTest::gmock)
  kestrune_set_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS pictures ENVIRONMENT "${KESTRUNE_TEST_ENV}")
endfunction()
