/*
 * Makes every engine choice, without reading the environment.
 */
#include "shell/gtk/engine_choice.hpp"

namespace launcher::shell::gtk {

bool engineChoiceMade(EngineChoice /*choice*/) {
    return true;
}

} // namespace launcher::shell::gtk
