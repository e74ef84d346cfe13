// What a real xterm sends for the keys and mouse actions the games read, as
// recorded in tests/fixtures/xterm-keys.txt by scripts/record-xterm-keys.sh,
// for end-to-end tests to feed to the programs (terminal_run::bytes).
#pragma once

#include <string>
#include <vector>

// The bytes xterm sent for `action` ("up", "kp5", "click@4,1") with the
// program's modes `mode` ("normal", "application", "mouse-decimal"; the
// fixture's header tells them). Throws when the fixture has no such line.
std::string xterm_sends(const std::string& mode, const std::string& action);

// The actions recorded in `mode`, in the fixture's order.
std::vector<std::string> xterm_actions(const std::string& mode);

// The fixture's comment lines, which name the xterm and the script that made it.
std::string xterm_recording_header();
