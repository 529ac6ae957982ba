// Live decoder parameters: sync threshold, black frequency, contrast step.
#pragma once

namespace qv {

// Alt+F1 .. Alt+F6: change one parameter by its step, clamp it, redraw its read-out.
int sync_higher();
int sync_lower();
int bright_higher();
int bright_lower();
int contrast_higher();
int contrast_lower();

// The three read-outs of the parameter panel, as the main screen first draws them.
void sync_readout();
void black_readout();
void contrast_readout();

// Runs the parameter routine of an Alt+F1..Alt+F6 key code; false for any other code.
bool parameter_key(int key);

} // namespace qv
