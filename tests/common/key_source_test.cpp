// The key reader knows every key the programs read as the common terminals
// send it, in each of their modes, whatever the terminal's description says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "key_source.h"
#include "virtual_screen.h"

namespace {

struct sent_key {
    const char* mode;  // the terminal's mode in which it sends these bytes
    std::string bytes;
    int key;           // what read_key hands on
};

// One row per sequence and mode.
const std::vector<sent_key> sent_keys = {
    {"normal cursor keys", "\x1b[A", KEY_UP},
    {"normal cursor keys", "\x1b[B", KEY_DOWN},
    {"normal cursor keys", "\x1b[C", KEY_RIGHT},
    {"normal cursor keys", "\x1b[D", KEY_LEFT},
    {"normal cursor keys", "\x1b[H", KEY_HOME},
    {"normal cursor keys", "\x1b[F", KEY_END},
    {"application cursor keys", "\x1bOA", KEY_UP},
    {"application cursor keys", "\x1bOB", KEY_DOWN},
    {"application cursor keys", "\x1bOC", KEY_RIGHT},
    {"application cursor keys", "\x1bOD", KEY_LEFT},
    {"application cursor keys", "\x1bOH", KEY_HOME},
    {"application cursor keys", "\x1bOF", KEY_END},
    {"vt220 and Linux editing keypad", "\x1b[1~", KEY_HOME},
    {"vt220 and Linux editing keypad", "\x1b[4~", KEY_END},
    {"rxvt editing keypad", "\x1b[7~", KEY_HOME},
    {"rxvt editing keypad", "\x1b[8~", KEY_END},
    {"application keypad", "\x1bOp", '0'},
    {"application keypad", "\x1bOq", '1'},
    {"application keypad", "\x1bOr", '2'},
    {"application keypad", "\x1bOs", '3'},
    {"application keypad", "\x1bOt", '4'},
    {"application keypad", "\x1bOu", '5'},
    {"application keypad", "\x1bOv", '6'},
    {"application keypad", "\x1bOw", '7'},
    {"application keypad", "\x1bOx", '8'},
    {"application keypad", "\x1bOy", '9'},
    {"application keypad", "\x1bOM", '\n'},
    {"application keypad", "\x1bOj", '*'},
    {"application keypad", "\x1bOk", '+'},
    {"application keypad", "\x1bOl", ','},
    {"application keypad", "\x1bOm", '-'},
    {"application keypad", "\x1bOn", '.'},
    {"application keypad", "\x1bOo", '/'},
    {"application keypad", "\x1bOX", '='},
    {"xterm and vt100 function keys", "\x1bOP", KEY_F(1)},
    {"xterm and vt100 function keys", "\x1bOQ", KEY_F(2)},
    {"xterm and vt100 function keys", "\x1bOR", KEY_F(3)},
    {"xterm and vt100 function keys", "\x1bOS", KEY_F(4)},
    {"vt220 and rxvt function keys", "\x1b[11~", KEY_F(1)},
    {"vt220 and rxvt function keys", "\x1b[12~", KEY_F(2)},
    {"vt220 and rxvt function keys", "\x1b[13~", KEY_F(3)},
    {"vt220 and rxvt function keys", "\x1b[14~", KEY_F(4)},
    {"Linux console function keys", "\x1b[[A", KEY_F(1)},
    {"Linux console function keys", "\x1b[[B", KEY_F(2)},
    {"Linux console function keys", "\x1b[[C", KEY_F(3)},
    {"Linux console function keys", "\x1b[[D", KEY_F(4)},
};

std::string shown(const std::string& bytes) {
    std::string s;
    for (char c : bytes) s += c == '\x1b' ? std::string("ESC ") : std::string(1, c) + " ";
    return s;
}

TEST(KeySequences, EachSequenceStandsForItsKeyInEveryMode) {
    for (const sent_key& k : sent_keys) EXPECT_EQ(key_of_sequence(k.bytes), k.key) << k.mode << ": " << shown(k.bytes);
}

TEST(KeySequences, OtherSequencesStandForNoKey) {
    // Modified keys, keys the programs do not read, Alt keys, cut-short sequences.
    for (const char* seq : {"\x1b[1;5A", "\x1b[2~", "\x1b[29~", "\x1bOE", "\x1bq", "\x1b[", "\x1bO", "\x1b", "",
                            "\x1b[M !!"})
        EXPECT_EQ(key_of_sequence(seq), ERR) << shown(seq);
}

// Each sequence read from the terminal, under every common terminal type:
// some it knows from the description, others the reader knows whatever the
// description says (xterm's keypad 7, ESC O w, is its upper-left key; vt100's
// upper-left key is its 1, ESC O q; Linux has no ESC O A at all).
TEST(KeyReader, EveryTerminalTypeGetsEachKeyInEachMode) {
    std::vector<sent_key> rows = sent_keys;
    rows.push_back({"any mode", "\r", '\n'});
    rows.push_back({"any mode", "\n", '\n'});
    rows.push_back({"any mode", "Q", 'Q'});
    for (const char* term : {"xterm-256color", "screen-256color", "tmux-256color", "linux", "vt100", "vt220",
                             "xterm-mono", "ansi"}) {
        virtual_screen vs(24, 80, term);
        // The bytes arrive whole; a read never hangs the test.
        wtimeout(stdscr, 2000);
        for (const sent_key& k : rows) {
            // Followed by a key of its own: nothing of the sequence may be left for the next read.
            vs.bytes(k.bytes + "z");
            EXPECT_EQ(read_key(stdscr), k.key) << term << ", " << k.mode << ": " << shown(k.bytes);
            EXPECT_EQ(read_key(stdscr), 'z') << term << ", " << k.mode << ": " << shown(k.bytes);
        }
    }
}

}  // namespace
