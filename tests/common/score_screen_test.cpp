// The high-score screen drawn on a virtual screen: table rows, marks, alignment, trophy waits, failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "games.h"
#include "score_screen.h"
#include "score_store.h"
#include "virtual_screen.h"

namespace {

// Puts `text` on score_stream as if the store had just rewritten it.
void table_on_stream(const std::string& text) {
    if (score_stream) fclose(score_stream);
    score_stream = tmpfile();
    fputs(text.c_str(), score_stream);
    rewind(score_stream);
}

// The most entries a table of these tests holds: the pages draw no more than their settings' rows.
constexpr int max_table = 100;

score_screen framed_settings() {
    score_screen s;
    s.kind = score_screen::framed;
    s.table_size = 11;
    s.rows = 11;
    s.failure_text = "Could not open score file.";
    s.score = 77;
    s.frame_attr = A_STANDOUT;
    return s;
}

score_screen printed_settings() {
    score_screen s;
    s.kind = score_screen::printed;
    s.table_size = 10;
    s.rows = 10;
    s.failure_text = "Couldn't open scorefile.";
    s.score = 77;
    s.origin_row = 3;
    s.draw_header = [] { mvwprintw(stdscr, 1, 0, "HEADER"); };
    return s;
}

std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }


TEST(FramedScores, ShowsTheTableWithTheNewEntryMarkedAndScoresFlushRight) {
    virtual_screen vs;
    table_on_stream("ann : 300\nbob : 20\ncy : -5\n");
    show_scores(1, saved_table(max_table), framed_settings());
    EXPECT_EQ(vs.text(1, 36, 11), "HIGH SCORES");
    EXPECT_EQ(trimmed(vs.text(2, 1)), "ann" + std::string(72, '.') + "300");
    EXPECT_EQ(vs.text(4, 1, 5), ">>>bo");
    EXPECT_EQ(vs.text(4, 77, 2), "20");
    // A minus sign is not counted, so a negative score reaches one column further.
    EXPECT_EQ(vs.text(6, 76, 4), "..-5");
    EXPECT_EQ(vs.attr(6, 79) & A_STANDOUT, 0u) << "the last digit takes the frame's cell";
    EXPECT_NE(vs.attr(0, 0) & A_STANDOUT, 0u);
    EXPECT_NE(vs.attr(23, 40) & A_STANDOUT, 0u);
}

TEST(FramedScores, ShowsElevenLinesAtMostAndNoMarkWhenNotEntered) {
    virtual_screen vs;
    std::string file;
    for (int i = 0; i < 12; ++i) file += "p" + std::to_string(i) + " : " + std::to_string(100 - i) + "\n";
    table_on_stream(file);
    show_scores(-1, saved_table(max_table), framed_settings());
    for (int i = 0; i < 11; ++i) {
        std::string name = "p" + std::to_string(i);
        EXPECT_EQ(vs.text(2 + 2 * i, 1, name.size() + 1), name + ".") << i;
    }
    EXPECT_EQ(vs.dump().find(">>>"), std::string::npos);
    EXPECT_EQ(vs.dump().find("p11"), std::string::npos);
}

TEST(FramedScores, AMalformedLineIsSkippedAndTheRestShown) {
    virtual_screen vs;
    table_on_stream("ann : 3\nbroken line\ncy : 1\n");
    vs.type_when_waiting({'x'});  // past the trophy page: the record that fell is cy's, after the bad line
    show_scores(0, saved_table(max_table), framed_settings());
    EXPECT_EQ(vs.text(2, 1, 6), ">>>ann");
    EXPECT_EQ(vs.text(4, 1, 3), "cy.");
    EXPECT_EQ(trimmed(vs.text(6, 1, 78)), "");
}

TEST(FramedScores, ANarrowTerminalCutsTheRowsInsteadOfCarryingThemOver) {
    virtual_screen vs(24, 40);
    const std::string name(59, 'n');
    table_on_stream(name + " : 5\nb : 4\n");
    vs.type_when_waiting({'x'});  // past the trophy page
    show_scores(0, saved_table(max_table), framed_settings());
    EXPECT_EQ(vs.text(2, 1), ">>>" + name.substr(0, 36));
    EXPECT_EQ(trimmed(vs.text(3, 1)), "") << "nothing spills into the row below";
    EXPECT_EQ(vs.text(4, 1, 2), "b.");
}

TEST(FramedScores, AShortTerminalDropsTheRowsItHasNoRoomFor) {
    virtual_screen vs(15, 60);
    std::string file;
    for (int i = 0; i < 11; ++i) file += "p" + std::to_string(i) + " : " + std::to_string(100 - i) + "\n";
    table_on_stream(file);
    show_scores(-1, saved_table(max_table), framed_settings());
    EXPECT_EQ(trimmed(vs.text(14, 1)), "p6" + std::string(57, '.')) << "later names are not written where the cursor was";
}

TEST(FramedScores, ReportsAFailureWithTheScoreInsteadOfATable) {
    virtual_screen vs;
    show_scores(score_failed, saved_table(max_table), framed_settings());
    EXPECT_EQ(trimmed(vs.text(1)), "Could not open score file.");
    EXPECT_EQ(trimmed(vs.text(2)), "However, your score is 77.");
    EXPECT_EQ(vs.dump().find("HIGH SCORES"), std::string::npos);
}

// A result waiting beside a table another game holds: the screen says so
// instead of showing the table without it.
TEST(FramedScores, SaysTheResultWaitsInsteadOfShowingATableItIsNotIn) {
    virtual_screen vs;
    table_on_stream("other : 5\n");
    show_scores(score_waiting, saved_table(max_table), framed_settings());
    EXPECT_EQ(trimmed(vs.text(1, 1, 78)), "The high-score table is held by another game.");
    EXPECT_EQ(trimmed(vs.text(2, 1, 78)), "Your score of 77 waits beside it and goes in when it is free.");
    EXPECT_EQ(vs.dump().find("HIGH SCORES"), std::string::npos);
    EXPECT_EQ(vs.dump().find("other."), std::string::npos);
}

// The framed table's names fit between the marker and the score by the cells they take.
TEST(FramedScores, ANameOfWideCharactersStopsBeforeItsScore) {
    virtual_screen vs;
    std::string wide;
    for (int i = 0; i < 19; ++i) wide += "\xe6\x97\xa5";  // 57 bytes, 38 cells
    table_on_stream("x : 9223372036854775807\n" + wide + " : -9223372036854775807\n");
    show_scores(1, saved_table(max_table), framed_settings());
    // The score from column 60 (79 less its 19 digits, the sign not counted);
    // the name from column 4, after ">>>", with a dot at least before the score.
    EXPECT_EQ(vs.text(4, 60, 20), "-9223372036854775807");
    EXPECT_EQ(vs.text(4, 1, 3), ">>>");
    EXPECT_EQ(vs.text(4, 59, 1), ".");
}

// The trophy page waits for a key that is not a movement key; these tests count the keys it took.
TEST(FramedScores, TrophyPageWaitsPastMovementKeysOnlyWhenARecordFell) {
    struct trophy_case {
        const char* what;
        const char* file;
        bool trophy;
    };
    const trophy_case cases[] = {
        {"beat a positive record", "me : 50\nold : 40\n", true},
        {"former best zero", "me : 50\nold : 0\n", false},
        {"former best negative", "me : 50\nold : -3\n", false},
        {"first entry ever", "me : 50\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        virtual_screen vs;
        table_on_stream(c.file);
        vs.type_when_waiting({'s', 'w', KEY_UP, KEY_DOWN, 'x', 'z'});
        show_scores(0, saved_table(max_table), framed_settings());
        nodelay(stdscr, FALSE);
        int next = wgetch(stdscr);
        EXPECT_EQ(next, c.trophy ? 'z' : 's');
        EXPECT_EQ(vs.text(2, 1, 5), ">>>me");
    }
}

TEST(PrintedScores, PrintsTheTopTenUnderTheHeader) {
    virtual_screen vs;
    std::string file;
    for (int i = 1; i <= 11; ++i) file += "p" + std::to_string(i) + " : " + std::to_string(100 - i) + "\n";
    table_on_stream(file);
    show_scores(1, saved_table(max_table), printed_settings());
    EXPECT_EQ(trimmed(vs.text(1)), "HEADER");
    EXPECT_EQ(trimmed(vs.text(3)), ">*>*>Top 10<*<*<");
    EXPECT_EQ(trimmed(vs.text(4)), "1) p1 : 99");
    EXPECT_EQ(trimmed(vs.text(5)), ">>>2) p2 : 98");
    EXPECT_EQ(trimmed(vs.text(13)), "10) p10 : 90");
    EXPECT_EQ(trimmed(vs.text(14)), "");
}

TEST(PrintedScores, TrophyShowsForAnyFormerBestAndEndsOnAnyKey) {
    for (const char* file : {"me : 5\nold : 4\n", "me : 0\nold : -3\n"}) {
        SCOPED_TRACE(file);
        virtual_screen vs;
        table_on_stream(file);
        vs.type_when_waiting({'s', 'z'});
        score_screen s = printed_settings();
        s.trophy_attrs = {A_BOLD, A_REVERSE};
        show_scores(0, saved_table(max_table), s);
        EXPECT_EQ(wgetch(stdscr), 'z') << "any key, even 's', ends the trophy";
        EXPECT_EQ(trimmed(vs.text(1)), "HEADER");
        EXPECT_EQ(trimmed(vs.text(4)), ">>>1) me : " + std::string(file[5] == '5' ? "5" : "0"));
    }
}

// The table is read once after the save: a page drawn anew (after a resize)
// shows the entries read then, whatever the stream holds or has lost since.
TEST(ScorePages, ADrawnAgainPageShowsTheTableReadAfterTheSave) {
    for (score_screen s : {framed_settings(), printed_settings()}) {
        SCOPED_TRACE(s.kind);
        virtual_screen vs;
        table_on_stream("ann : 300\nbob : 20\n");
        const table_entries table = saved_table(s.table_size);
        table_on_stream("zed : 1\n");
        draw_score_page(1, table, s);
        EXPECT_NE(vs.dump().find("bob"), std::string::npos);
        EXPECT_EQ(vs.dump().find("zed"), std::string::npos);
        fclose(score_stream);
        score_stream = nullptr;
        draw_score_page(1, table, s);
        EXPECT_NE(vs.dump().find("ann"), std::string::npos) << "the stream closed since";
    }
}

// The table's size names the printed page; its rows are what the page draws.
TEST(PrintedScores, TheTitleGivesTheTablesSizeAndTheRowsSettingBoundsWhatIsDrawn) {
    virtual_screen vs;
    table_on_stream("a : 5\nb : 4\nc : 3\nd : 2\n");
    score_screen s = printed_settings();
    s.rows = 2;
    show_scores(-1, saved_table(s.table_size), s);
    EXPECT_EQ(trimmed(vs.text(3)), ">*>*>Top 10<*<*<");
    EXPECT_EQ(trimmed(vs.text(5)), "2) b : 4");
    EXPECT_EQ(trimmed(vs.text(6)), "");
}

// Below the last row nothing is written: the cursor stays there, and the
// entries that did not fit would pile up on that row one after the other.
TEST(PrintedScores, AShortTerminalDropsTheRowsItHasNoRoomFor) {
    for (int rows : {12, 14}) {
        SCOPED_TRACE(rows);
        virtual_screen vs(rows, 60);
        std::string file;
        for (int i = 1; i <= 10; ++i) file += "p" + std::to_string(i) + " : " + std::to_string(100 - i) + "\n";
        table_on_stream(file);
        const page_end end = show_scores(-1, saved_table(max_table), printed_settings());
        EXPECT_EQ(trimmed(vs.text(3)), ">*>*>Top 10<*<*<");
        for (int row = 4; row < rows; ++row)
            EXPECT_EQ(trimmed(vs.text(row)), std::to_string(row - 3) + ") p" + std::to_string(row - 3) + " : " + std::to_string(103 - row));
        EXPECT_EQ(end.row, 15) << "the table ends where it would on a tall terminal";
        EXPECT_EQ(end.col, 0);
    }
}

TEST(PrintedScores, ReportsAFailureUnderTheHeader) {
    virtual_screen vs;
    show_scores(score_failed, saved_table(max_table), printed_settings());
    EXPECT_EQ(trimmed(vs.text(3)), "Couldn't open scorefile.");
    EXPECT_EQ(trimmed(vs.text(4)), "However, your score is 77.");
}

TEST(PrintedScores, SaysTheResultWaitsUnderTheHeader) {
    virtual_screen vs;
    table_on_stream("other : 5\n");
    show_scores(score_waiting, saved_table(max_table), printed_settings());
    EXPECT_EQ(trimmed(vs.text(3)), "The high-score table is held by another game.");
    EXPECT_EQ(trimmed(vs.text(4)), "Your score of 77 waits beside it and goes in when it is free.");
    EXPECT_EQ(vs.dump().find("Top"), std::string::npos);
}

}  // namespace

// The page names the table it shows whenever the result is not where its game
// tried first, and why; nothing where results go home by design.
TEST(WhereNote, NamesTheTableShownAndWhyTheOneBeforeTookNone) {
    using lf = location_failure;
    struct note_case {
        const char* what;
        int8_t result;
        std::vector<location_tried> tried;
        std::string note;
    };
    const note_case cases[] = {
        {"the first location took it", 0, {{"/var/games/kelmora/g", true, lf::none}}, ""},
        {"no shared table kept on this machine", 2, {{"/srv/g", true, lf::absent}, {"/h/.g", false, lf::none}}, ""},
        {"the shared table held",
         1,
         {{"/srv/g", true, lf::held}, {"/h/.g", false, lf::none}},
         "Shown: ~/.g, since the shared table was held by another game."},
        {"the shared table refused",
         0,
         {{"/srv/g", true, lf::refused}, {"/h/.g", false, lf::none}},
         "Shown: ~/.g, since the shared table was refused as unsafe."},
        {"the player's own directory read-only, then the shared table",
         3,
         {{"/h/mine/g", false, lf::read_only}, {"/srv/g", true, lf::none}},
         "Shown: the shared table, since ~/mine/g cannot be written by you."},
        {"KM_SCORES_DIR missing, the shared table absent too",
         0,
         {{"/nowhere/g", false, lf::absent}, {"/srv/g", true, lf::absent}, {"/h/.g", false, lf::none}},
         "Shown: ~/.g, since /nowhere/g is missing."},
        {"waiting beside the shared table after the player's directory failed",
         score_waiting,
         {{"/h/mine/g", false, lf::unwritable}, {"/srv/g", true, lf::none}},
         "Waiting beside: the shared table, since ~/mine/g could not be written."},
        {"a control character in the player's own directory",
         0,
         {{"/h/my\x1b[2Jdir/g", false, lf::read_only}, {"/h/.g", false, lf::none}},
         "Shown: ~/.g, since ~/my?[2Jdir/g cannot be written by you."},
        {"none took it",
         score_failed,
         {{"/srv/g", true, lf::held}, {"/h/.g", false, lf::read_only}},
         "Why: the shared table was held by another game; ~/.g cannot be written by you."},
    };
    for (const note_case& c : cases) {
        SCOPED_TRACE(c.what);
        save_report r;
        r.result = c.result;
        r.tried = c.tried;
        EXPECT_EQ(where_note(r, "/h"), c.note);
    }
}

TEST(WhereNote, StandsOnEveryLayoutOfThePage) {
    const std::string note = "Shown: ~/.g, since the shared table was held by another game.";
    {
        virtual_screen vs;
        table_on_stream("ann : 300\nbob : 20\n");
        score_screen s = framed_settings();
        s.where_note = note;
        show_scores(1, saved_table(max_table), s);
        EXPECT_EQ(vs.text(0, 1, note.size()), note) << "on the frame's top row, above the table";
        EXPECT_EQ(vs.text(1, 36, 11), "HIGH SCORES");
    }
    {
        virtual_screen vs;
        table_on_stream("ann : 300\nbob : 20\n");
        score_screen s = printed_settings();
        s.where_note = note;
        const page_end end = show_scores(1, saved_table(max_table), s);
        EXPECT_EQ(trimmed(vs.text(6, 0)), "") << "a blank row after the table";
        EXPECT_EQ(vs.text(7, 0, note.size()), note);
        EXPECT_EQ(end.row, 8) << "the question goes under the note";
    }
    for (score_screen s : {framed_settings(), printed_settings()}) {
        virtual_screen vs;
        s.where_note = "Why: the shared table was held by another game.";
        show_scores(score_failed, saved_table(max_table), s);
        EXPECT_NE(vs.dump().find(s.where_note), std::string::npos) << vs.dump();
    }
}

// A note as a real game's names make it, longer than a row: every reason in it
// reaches the player, on every layout, whether a table is shown or none took it.
TEST(WhereNote, ALongNoteIsShownWhole) {
    const std::string reason = "~/.blockhop_scores cannot be written by you.";
    const std::string failed_note = "Why: the shared table was held by another game; " + reason;
    ASSERT_GT(failed_note.size(), 80u);
    for (bool framed : {true, false}) {
        SCOPED_TRACE(framed ? "framed" : "printed");
        {
            virtual_screen vs;
            score_screen s = framed ? framed_settings() : printed_settings();
            s.where_note = failed_note;
            show_scores(score_failed, saved_table(max_table), s);
            // Broken at blanks over as many rows as it takes.
            std::string words;
            for (char c : vs.dump()) {
                const char w = c == '\n' ? ' ' : c;
                if (w != ' ' || (!words.empty() && words.back() != ' ')) words += w;
            }
            EXPECT_NE(words.find(failed_note), std::string::npos) << vs.dump();
        }
        {
            // A note made for a path too long for the frame's one row names the table by its last name.
            virtual_screen vs;
            table_on_stream("ann : 300\nbob : 20\n");
            score_screen s = framed ? framed_settings() : printed_settings();
            save_report r;
            r.result = 1;
            r.tried = {{"/home/tester/games/scores/of/a/long/path/blockhop_scores", false, location_failure::read_only},
                       {"/var/games/kelmora/blockhop_scores", true, location_failure::none}};
            s.where_note = where_note(r, "/home/tester");
            show_scores(1, saved_table(max_table), s);
            EXPECT_NE(vs.dump().find(".../blockhop_scores cannot be written by you."), std::string::npos) << vs.dump();
        }
    }
}

// The framed page keeps one row for the note, the frame's top row inside the
// corners: for every framed game of the list and every reason the player's own
// directory (KM_SCORES_DIR) can pass a result over, the note the game makes
// there is read whole, its last word included.
TEST(WhereNote, EveryFramedGamesNoteFitsTheFramesTopRow) {
    using lf = location_failure;
    const lf reasons[] = {lf::absent, lf::held, lf::refused, lf::read_only, lf::unwritable};
    int games = 0;
    for (const game_entry& g : suite_games) {
        if (g.layout != table_layout::framed) continue;
        ++games;
        for (lf why : reasons) {
            SCOPED_TRACE(std::string(g.name) + " " + std::to_string(static_cast<int>(why)));
            virtual_screen vs;
            table_on_stream("ann : 300\nbob : 20\n");
            score_screen s = framed_settings();
            save_report r;
            r.result = 1;
            r.tried = {{std::string("/tmp/scores/") + g.table, false, why},
                       {std::string("/home/tester/.") + g.table, false, lf::none}};
            s.where_note = where_note(r, "/home/tester");
            ASSERT_FALSE(s.where_note.empty());
            show_scores(1, saved_table(max_table), s);
            EXPECT_EQ(vs.text(0, 1, static_cast<int>(s.where_note.size())), s.where_note) << vs.dump();
        }
    }
    EXPECT_GT(games, 0);
}
