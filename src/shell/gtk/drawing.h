#pragma once
#include <string_view>

namespace shell::gtk {

// Whether the display's OpenGL is Mesa's software rasteriser (a machine
// without a GPU driver: a virtual machine, a remote or virtual display).
// Compositing through it draws every frame on the CPU several times over;
// the web engine's own CPU drawing is then about three times faster (the
// prompter scrolls at 60 frames a second instead of 20). Asked once, for
// the process's default display.
bool display_gl_is_software();

// Whether `extensions`, a space-separated EGL extension list, names
// `extension` (as a whole word, never as the start of a longer name).
bool lists_extension(std::string_view extensions, std::string_view extension);

}  // namespace shell::gtk
