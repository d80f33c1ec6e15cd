#pragma once

#include "platform/shell/MenuItem.h"

namespace platform {

// The Edit menu's commands on the focused text control: the system has no handlers of its own for
// them, so they edit a focused line or text field, as the desktop's own menus do.
class StandardEdit {
public:
    // Whether the command applies to the focused control now; when perform is true, also does it.
    static bool run(MenuItem::EditCommand command, bool perform);
};

} // namespace platform
