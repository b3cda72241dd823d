# Settings of the web build (Emscripten), included by the top-level CMakeLists.txt.

# The game and the property-list reader use C++ exceptions: wasm exception handling keeps them.
target_compile_options(qb_options INTERFACE -fwasm-exceptions)
target_link_options(qb_options INTERFACE -fwasm-exceptions)

# stb's headers are host headers (Debian libstb-dev): expose only their folder, never /usr/include.
set(qb_stb_include "${CMAKE_BINARY_DIR}/stb-include")
file(MAKE_DIRECTORY "${qb_stb_include}")
if(NOT EXISTS "${qb_stb_include}/stb")
  file(CREATE_LINK /usr/include/stb "${qb_stb_include}/stb" SYMBOLIC)
endif()
set(STB_INCLUDE_DIR "${qb_stb_include}" CACHE PATH "Folder holding stb/stb_image.h" FORCE)

# Where the site goes and where the content it packages comes from (a native build generates it).
set(QB_WEB_SITE_DIR "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "Folder the web site is written to")
set(QB_WEB_HOST_PRESET "dev" CACHE STRING "Native preset whose build generates the content")
