// The three looks of both tab buttons (the page tab and the tab-style button): up, hot, down.
#pragma once

// On a page tab: bsTabUp the tab on show (and a tab being pressed), bsTabDown a tab not on show,
// bsTabHot a tab not on show under the mouse. On the tab-style button: the picture its owner
// asked for.
enum TTabButtonState { bsTabUp, bsTabHot, bsTabDown };
