// qel: gui
#pragma once

#include <QString>

// Sends a keystroke to whichever control has the focus once the current event handler has
// returned, as if the user had pressed it. Only "{tab}" is understood (letter case aside); the
// windows use it to make Enter move on. Any other text is ignored.
void SendKeysViaShell(const QString &keys);
