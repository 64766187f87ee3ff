// The numbered error box through which every consistency check of the arena
// reports a failure. Yes goes on after the check; No throws the number.
#pragma once

void ErrorPrompt(long n);
