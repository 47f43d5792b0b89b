# Client code of Wayland protocols, made from their descriptions by wayland-scanner at build
# time: the test helpers and the Wayland benches both speak protocols Qt does not. The
# descriptions Debian does not ship (wlroots') lie beside this file, as wlroots 0.15 has them.
include_guard(GLOBAL)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

# Compiles the client code of one protocol description into the target; its header,
# <description's name>-client-protocol.h, is on the target's include path.
function(lumeno_wayland_client_code target protocol)
  get_filename_component(name ${protocol} NAME_WE)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(
    OUTPUT ${generated}-client-protocol.h ${generated}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${protocol} ${generated}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${protocol} ${generated}-protocol.c
    DEPENDS ${protocol} VERBATIM)
  target_sources(${target} PRIVATE ${generated}-client-protocol.h ${generated}-protocol.c)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
