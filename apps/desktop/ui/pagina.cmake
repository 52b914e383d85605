# The page: npm installs the locked toolchain (again only when package-lock.json changes), tsc
# checks the types, Vite builds the files, and tabella-risorse.mjs turns them into the asset table
# of the library mirvessa_pagina. Only the program links that library, so the tests, the tools and
# the fuzz build never run npm or Vite.
set(MIRVESSA_UI ${CMAKE_CURRENT_LIST_DIR})
set(MIRVESSA_UI_BIN ${CMAKE_CURRENT_BINARY_DIR}/ui)
find_program(MIRVESSA_NODE NAMES node nodejs)
find_program(MIRVESSA_NPM npm)

if(NOT MIRVESSA_FUZZ)
  set(versione_node "assente")
  set(versione_npm "assente")
  if(MIRVESSA_NODE)
    execute_process(COMMAND ${MIRVESSA_NODE} --version OUTPUT_VARIABLE versione_node
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE "^v" "" versione_node "${versione_node}")
  endif()
  if(MIRVESSA_NPM)
    execute_process(COMMAND ${MIRVESSA_NPM} --version OUTPUT_VARIABLE versione_npm
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT versione_node MATCHES "^[0-9]" OR versione_node VERSION_LESS 18.20
     OR NOT versione_npm MATCHES "^[0-9]" OR versione_npm VERSION_LESS 9.2)
    # The leading blank keeps CMake from wrapping the line.
    message(FATAL_ERROR " La pagina richiede Node 18.20 e npm 9.2 o successivi: trovati Node ${versione_node} e npm ${versione_npm} (scripts/install-deps li installa)")
  endif()
endif()

add_custom_command(
  OUTPUT ${MIRVESSA_UI}/node_modules/.package-lock.json
  COMMAND ${MIRVESSA_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  DEPENDS ${MIRVESSA_UI}/package-lock.json ${MIRVESSA_UI}/package.json
  WORKING_DIRECTORY ${MIRVESSA_UI}
  COMMENT "npm ci della pagina"
  VERBATIM)

file(GLOB_RECURSE sorgenti_pagina CONFIGURE_DEPENDS ${MIRVESSA_UI}/src/* ${MIRVESSA_UI}/public/*)
add_custom_command(
  OUTPUT ${MIRVESSA_UI_BIN}/risorse_pagina.cpp
  COMMAND ${MIRVESSA_NODE} node_modules/typescript/bin/tsc --noEmit
  COMMAND ${MIRVESSA_NODE} node_modules/vite/bin/vite.js build --logLevel warn
          --outDir ${MIRVESSA_UI_BIN}/dist --emptyOutDir
  COMMAND ${MIRVESSA_NODE} scripts/tabella-risorse.mjs ${MIRVESSA_UI_BIN}/dist
          ${MIRVESSA_UI_BIN}/risorse_pagina.cpp
  DEPENDS ${MIRVESSA_UI}/node_modules/.package-lock.json ${sorgenti_pagina} ${MIRVESSA_UI}/index.html
          ${MIRVESSA_UI}/vite.config.ts ${MIRVESSA_UI}/tsconfig.json ${MIRVESSA_UI}/scripts/tabella-risorse.mjs
  WORKING_DIRECTORY ${MIRVESSA_UI}
  COMMENT "tsc, vite build e tabella delle risorse della pagina"
  VERBATIM)
add_custom_target(mirvessa_ui DEPENDS ${MIRVESSA_UI_BIN}/risorse_pagina.cpp)

add_library(mirvessa_pagina STATIC ${MIRVESSA_UI_BIN}/risorse_pagina.cpp)
target_include_directories(mirvessa_pagina PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/shell)
target_link_libraries(mirvessa_pagina PUBLIC mirvessa::desktop)

if(MIRVESSA_TESTS)
  # One dot per test: what a failure says, printed after them, stays within the lines a build
  # log keeps of a failed test.
  add_test(NAME ui_unit COMMAND ${MIRVESSA_NODE} node_modules/vitest/vitest.mjs run --reporter=dot
           WORKING_DIRECTORY ${MIRVESSA_UI})
  # The page's tests and the two that drive the program take turns: each fills the cores it finds,
  # and side by side on a small machine their waits ran out.
  set_tests_properties(ui_unit PROPERTIES LABELS desktop TIMEOUT 600 RESOURCE_LOCK pagina)
  # The page's command map (src/bridge/comandi.ts) says what the program's command table says.
  add_test(NAME ui_comandi
           COMMAND ${MIRVESSA_NODE} scripts/genera-comandi.mjs --controlla $<TARGET_FILE:mirvessa-invoke>
           WORKING_DIRECTORY ${MIRVESSA_UI})
  set_tests_properties(ui_comandi PROPERTIES LABELS desktop TIMEOUT 60)
endif()

# The end-to-end tests drive the built program (scripts/ui-e2e).
if(MIRVESSA_TESTS)
  include(MirvessaPython)
  add_test(NAME ui_e2e COMMAND ${CMAKE_SOURCE_DIR}/scripts/ui-e2e $<TARGET_FILE:mirvessa>)
  set_tests_properties(ui_e2e PROPERTIES LABELS desktop TIMEOUT 900 RESOURCE_LOCK pagina
    ENVIRONMENT "MIRVESSA_NER_PYTHON=${Python3_EXECUTABLE};MIRVESSA_NER_SCRIPT=${CMAKE_SOURCE_DIR}/core/detection/tests/riconoscitore_finto.py")
endif()
