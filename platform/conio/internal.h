// Shared by the keyboard and the console (not part of the API).
#pragma once

namespace conio {

void reset_console(); // the console's cursor back to the top left

} // namespace conio
