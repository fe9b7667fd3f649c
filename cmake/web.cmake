# The browser page (QUIVER_TARGET=web) and the script runner for node (QUIVER_TARGET=node), built
# with emscripten against the libraries scripts/web builds into its cache (CMAKE_PREFIX_PATH).
#
# Left out, for want of a browser counterpart: libcurl web requests, FFmpeg video and the demo
# video, desktop notifications, the xdg browser, fontconfig, the loopback demo services and the
# multi-threaded balance runs. The browser's own services come from src/platform/web/
# (web/browser_services.cpp in place of the desktop's platform/desktop_services.cpp).

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "QUIVER_TARGET=${QUIVER_TARGET} needs emscripten's toolchain (emcmake cmake ...)")
endif()
set(QUIVER_WEB_OUT "${CMAKE_SOURCE_DIR}/build-web" CACHE PATH "Where the page and the node runner go")

find_package(SDL2 CONFIG REQUIRED)
find_package(Freetype REQUIRED)  # SDL2_ttf's, built beside it
find_package(SDL2_ttf CONFIG REQUIRED)
# SDL2_image decodes JPEG and PNG with its own stb_image here, but its package file still asks
# for libjpeg and libpng: stand-ins that bring nothing.
foreach(dep JPEG PNG)
  if(NOT TARGET ${dep}::${dep})
    add_library(${dep}::${dep} INTERFACE IMPORTED)
  endif()
endforeach()
find_package(SDL2_image CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
find_package(box2d CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)

# libc++ 13 lacks float to_chars/from_chars and has coroutines only as experimental: the shims
# come first on the include path. Exceptions are the load boundaries' errors, as on the desktop.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/src/platform/web/compat)
add_link_options(-fexceptions)

file(WRITE ${CMAKE_BINARY_DIR}/empty_unit.cpp "")
set(EMPTY_UNIT ${CMAKE_BINARY_DIR}/empty_unit.cpp)

file(GLOB ENGINE_SOURCES CONFIGURE_DEPENDS src/engine/*.cpp)
add_library(quiver_engine STATIC ${ENGINE_SOURCES})
target_include_directories(quiver_engine PUBLIC src)
target_link_libraries(quiver_engine PRIVATE box2d::box2d PUBLIC nlohmann_json::nlohmann_json)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/web/*.cpp)
# The browser's services come from web/browser_services.cpp, in place of the desktop's file.
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX
  ".*/platform/(curl_web|ffmpeg_video|ffmpeg_library|clip_files|demo_video|desktop_notifier|desktop_services|programs|standard_output|xdg_browser|fonts|launch_clock)\\.cpp$")
add_library(quiver_platform STATIC ${PLATFORM_SOURCES} ${EMPTY_UNIT})
target_link_libraries(quiver_platform PUBLIC quiver_engine
  PRIVATE SDL2::SDL2-static SDL2_ttf::SDL2_ttf-static SDL2_image::SDL2_image-static
          SDL2_mixer::SDL2_mixer-static SQLite::SQLite3)

# The page's JavaScript: one library file per service in web/js/, named library_quiver_NAME.js,
# given to emscripten with --js-library by every program that links the backends (the page, the
# node runner, web-fetch-check). A file holds one call,
#   /* global QuiverNAME */
#   mergeInto(LibraryManager.library, {
#     $QuiverNAME: { ... },                     // state the service keeps, if any
#     quiver_NAME_call__deps: ["$QuiverNAME", "malloc"],   // what it uses of the runtime
#     quiver_NAME_call: function (...) { ... },
#   });
# and the backend that uses it declares each call `extern "C"` (src/platform/web/services.cpp
# for fetch). A new service is a new file there: the glob below picks it up, a re-link follows
# its edits, and scripts/lint_js (part of scripts/test) checks it with ESLint. A script the page
# loads by itself rather than through emscripten (a service worker, say) is no library: it goes
# in web/js/ under another name, is copied into QUIVER_WEB_OUT beside index.html, and gets a block
# of its own in web/js/eslint.config.cjs for its globals.
file(GLOB QUIVER_JS_LIBRARIES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/js/library_*.js)
foreach(js ${QUIVER_JS_LIBRARIES})
  target_link_options(quiver_platform INTERFACE "SHELL:--js-library ${js}")
endforeach()

add_library(quiver_game STATIC ${GAME_SOURCES})
target_link_libraries(quiver_game PUBLIC quiver_engine)

# The launch, with the demo services' stand-in that says this build has no loopback server.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX ".*/app/demo_services\\.cpp$")
add_library(quiver_app STATIC ${APP_SOURCES})
target_link_libraries(quiver_app PUBLIC quiver_game quiver_platform PRIVATE SDL2::SDL2-static)

# The tools, with the balance report's stand-in that says this build runs no child processes.
file(GLOB TOOLS_SOURCES CONFIGURE_DEPENDS src/tools/*.cpp)
list(FILTER TOOLS_SOURCES EXCLUDE REGEX ".*/tools/balance\\.cpp$")
add_library(quiver_tools STATIC ${TOOLS_SOURCES})
target_link_libraries(quiver_tools PUBLIC quiver_app PRIVATE SDL2::SDL2-static)

# What both outputs link with. Memory grows as the game needs it; SDL's audio needs two runtime
# functions a hand-built SDL does not ask for itself.
# (The list goes through a file: a '$' does not reach the linker intact through make.)
file(WRITE ${CMAKE_BINARY_DIR}/library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(QUIVER_WEB_LINK
  -sALLOW_MEMORY_GROWTH=1
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json)

if(QUIVER_TARGET STREQUAL "web")
  # The page: index.html, quiver.js, quiver.wasm and quiver.data (the font) in QUIVER_WEB_OUT.
  # No ASYNCIFY (the frame loop is the browser's) and no threads.
  set(QUIVER_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE FILEPATH
      "The font the page ships (the one the desktop finds through fontconfig)")
  if(NOT EXISTS ${QUIVER_FONT})
    message(FATAL_ERROR "font ${QUIVER_FONT} missing (apt-get install fonts-dejavu-core)")
  endif()
  add_executable(quiver src/main/web_main.cpp)
  target_link_libraries(quiver PRIVATE quiver_tools SDL2::SDL2-static)
  set(QUIVER_WEB_SHELL ${CMAKE_SOURCE_DIR}/web/shell.html CACHE FILEPATH
      "The page around the game (emscripten's plain page when the file is missing)")
  set(shell ${QUIVER_WEB_SHELL})
  target_link_options(quiver PRIVATE ${QUIVER_WEB_LINK}
    -sENVIRONMENT=web -sMINIFY_HTML=0 -lidbfs.js
    "-sEXPORTED_RUNTIME_METHODS=[\"ccall\"]"
    --preload-file ${QUIVER_FONT}@/fonts/DejaVuSans-Bold.ttf)
  if(EXISTS ${shell})
    target_link_options(quiver PRIVATE --shell-file ${shell})
    set_property(TARGET quiver APPEND PROPERTY LINK_DEPENDS ${shell})
  endif()
  set_property(TARGET quiver APPEND PROPERTY LINK_DEPENDS ${QUIVER_JS_LIBRARIES})
  set_target_properties(quiver PROPERTIES SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${QUIVER_WEB_OUT})
  # reminders_sw.js: the reminders' part of the page's service worker, which imports it.
  add_custom_command(TARGET quiver POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rename ${QUIVER_WEB_OUT}/quiver.html ${QUIVER_WEB_OUT}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/web/reminders_sw.js
            ${QUIVER_WEB_OUT}/reminders_sw.js)
elseif(QUIVER_TARGET STREQUAL "node")
  # quiver-sim.js: the command line's script runner (and the other headless modes) for node,
  # on the real file system, ending with the run.
  add_executable(quiver-sim src/main/main.cpp)
  target_link_libraries(quiver-sim PRIVATE quiver_tools)
  target_link_options(quiver-sim PRIVATE ${QUIVER_WEB_LINK}
    -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    # Node 20 has a fetch() of its own, which the loader would try on the wasm's file name:
    # compiled at once from the file instead.
    -sWASM_ASYNC_COMPILATION=0)
  set_property(TARGET quiver-sim APPEND PROPERTY LINK_DEPENDS ${QUIVER_JS_LIBRARIES})
  set_target_properties(quiver-sim PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${QUIVER_WEB_OUT})
  # The check of the browser's web requests against a loopback server (scripts/web_fetch_check);
  # built only when asked for.
  add_executable(web-fetch-check EXCLUDE_FROM_ALL tests/web_build/fetch_check.cc)
  target_link_libraries(web-fetch-check PRIVATE quiver_platform)
  target_link_options(web-fetch-check PRIVATE ${QUIVER_WEB_LINK} -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sWASM_ASYNC_COMPILATION=0)
  set_property(TARGET web-fetch-check APPEND PROPERTY LINK_DEPENDS ${QUIVER_JS_LIBRARIES})
  set_target_properties(web-fetch-check PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${QUIVER_WEB_OUT})
else()
  message(FATAL_ERROR "QUIVER_TARGET is desktop, web or node, not '${QUIVER_TARGET}'")
endif()
