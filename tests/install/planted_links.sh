# What a member of the games group could leave in a score directory that was
# theirs to write, for an install run as root to meet; and the checks that
# the install followed none of it. Sourced by the tests that install; they
# define check DESCRIPTION COMMAND... and source the build's games.sh
# (km_score_keepers, from the one list of games).

# plant_links DIR OUTSIDE: links and odd files in place of the four tables'
# files in DIR; their targets in the folder OUTSIDE, root's alone.
plant_links() {
    local dir=$1 outside=$2
    mkdir -p "$outside/folder"
    chmod 0700 "$outside"
    printf 'root only\n' > "$outside/root_only"
    printf 'secret : 1\n' > "$outside/hard_victim"
    chmod 0600 "$outside/root_only" "$outside/hard_victim"
    # A root-only file as a lock: an install that follows it hands it to the group.
    ln -sfn "$outside/root_only" "$dir/arrowpip_scores.lock"
    # A dangling link as a journal: an install that follows it creates its target.
    ln -sfn "$outside/made_by_root" "$dir/voltrider_scores.journal"
    # A link to a folder as a table: a rename onto it would land inside.
    ln -sfn "$outside/folder" "$dir/arrowpip_scores.journal"
    # A second name of a root-only file as a table: its bytes must not come out.
    ln -f "$outside/hard_victim" "$dir/blockhop_scores"
    # A real table with results, given a second name (refused by the games):
    # the results stay, the second name does not hold the new file.
    rm -rf "$dir/ropeheave_scores" "$outside/ropeheave_second_name"
    printf 'champ : 100\n' > "$dir/ropeheave_scores"
    chmod 0664 "$dir/ropeheave_scores"
    ln "$dir/ropeheave_scores" "$outside/ropeheave_second_name"
    # A folder as a lock, and a FIFO as a journal.
    rm -rf "$dir/ropeheave_scores.lock" "$dir/ropeheave_scores.journal"
    mkdir "$dir/ropeheave_scores.lock"
    mkfifo "$dir/ropeheave_scores.journal"
}

# file_is DESCRIPTION PATH "OWNER:GROUP MODE": a regular file with one name.
file_is() {
    [ -f "$1" ] && [ ! -L "$1" ] && [ "$(stat -c '%U:%G %a %h' "$1")" = "$2 1" ]
}

# check_planted DIR GROUP OUTSIDE: nothing followed, every file replaced.
check_planted() {
    local dir=$1 group=$2 outside=$3 game
    check "the root-only file linked as a lock is still root's alone, unchanged" \
        [ "$(stat -c '%U:%G %a' "$outside/root_only") $(cat "$outside/root_only")" = "root:root 600 root only" ]
    check "the dangling link's target was not created" [ ! -e "$outside/made_by_root" ]
    check "nothing landed in the folder linked as a journal" [ -z "$(ls -A "$outside/folder")" ]
    check "the hard-linked root-only file is unchanged, and its second name gone" \
        [ "$(stat -c '%U:%G %a %h' "$outside/hard_victim") $(cat "$outside/hard_victim")" = "root:root 600 1 secret : 1" ]
    check "its bytes were not copied into the table" [ ! -s "$dir/blockhop_scores" ]
    check "a table with results and a second name keeps its results under one name" \
        [ "$(cat "$dir/ropeheave_scores")" = "champ : 100" ]
    check "and its second name no longer holds the table" \
        [ "$(stat -c %h "$outside/ropeheave_second_name")" = 1 ]
    for game in ${km_score_keepers:?named by games.sh in the build folder}; do
        check "$game's lock file is a plain file of root's with one name, only $group may open it" \
            file_is "$dir/${game}_scores.lock" "root:$group 640"
        check "$game's table is a plain file of root's with one name, for the games to rewrite in place" \
            file_is "$dir/${game}_scores" "root:$group 664"
        check "$game's journal likewise" file_is "$dir/${game}_scores.journal" "root:$group 664"
        for pending in pending pending2; do
            check "$game's file of waiting results ($pending) is root's with one name, only $group may open it" \
                file_is "$dir/${game}_scores.$pending" "root:$group 660"
        done
    done
    check "no temporary file is left" [ -z "$(find "$dir" -name '*.tmp.*')" ]
    check "the score directory is root's, $group's to read, nobody else's to write" \
        [ "$(stat -c '%U:%G %a' "$dir")" = "root:$group 755" ]
}
