// Reads the recording of what xterm sends, once.
#include "xterm_keys.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#ifndef KM_FIXTURE_DIR
#error "KM_FIXTURE_DIR must name the folder of the test fixtures"
#endif

namespace {

// `order` keeps each (mode, action) pair in file order for listing, and `bytes` maps the same
// pairs to their raw bytes for lookup.
struct recording {
    std::string header;
    std::vector<std::pair<std::string, std::string>> order;  // mode, action
    std::map<std::pair<std::string, std::string>, std::string> bytes;
};

const recording& loaded() {
    // Parsed on the first call only; if the lambda throws, the static stays uninitialised and the
    // next call reads the file again.
    static const recording r = [] {
        const std::string path = std::string(KM_FIXTURE_DIR) + "/xterm-keys.txt";
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot read " + path);
        recording rec;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.empty()) continue;
            if (line[0] == '#') {
                rec.header += line + "\n";
                continue;
            }
            std::istringstream fields(line);
            std::string mode, action, hex, raw;
            fields >> mode >> action;
            while (fields >> hex) {
                size_t used = 0;
                unsigned long value = 0;
                try {
                    // A field must be two hex digits read in full: "-1" parses but wraps to
                    // ULONG_MAX and fails the 0xff bound, and a field with no digits throws and
                    // counts as used 0.
                    value = std::stoul(hex, &used, 16);
                } catch (const std::exception&) {
                    used = 0;
                }
                if (hex.size() != 2 || used != 2 || value > 0xff)
                    throw std::runtime_error(path + ":" + std::to_string(number) + ": not a byte: " + hex);
                raw += static_cast<char>(value);
            }
            // An empty action means the line had only one field; an empty `raw` means it had no
            // byte fields.
            if (action.empty() || raw.empty())
                throw std::runtime_error(path + ":" + std::to_string(number) + ": no mode, action and bytes");
            // Duplicates are refused before `order` grows, so `order` lists each pair once.
            if (!rec.bytes.emplace(std::pair{mode, action}, raw).second)
                throw std::runtime_error(path + ":" + std::to_string(number) + ": recorded twice");
            rec.order.emplace_back(mode, action);
        }
        return rec;
    }();
    return r;
}

}  // namespace

std::string xterm_sends(const std::string& mode, const std::string& action) {
    const auto& bytes = loaded().bytes;
    const auto found = bytes.find({mode, action});
    if (found == bytes.end()) throw std::runtime_error("xterm-keys.txt has no " + mode + " " + action);
    return found->second;
}

std::vector<std::string> xterm_actions(const std::string& mode) {
    std::vector<std::string> actions;
    // Scans `order` rather than the map to keep file order; an unknown mode gives an empty list.
    for (const auto& [m, action] : loaded().order)
        if (m == mode) actions.push_back(action);
    return actions;
}

std::string xterm_recording_header() { return loaded().header; }
