# Root's work in the shared score directory, following no link: shell functions
# that the package's postinst holds (copied in when it is configured) and that
# `cmake --install` runs (cmake/install_system.cmake.in). POSIX sh and find.
#
# The directory is root's and the games group's, mode 0755: a set-group-id game
# opens the files it needs there as it starts and never creates, removes or
# renames one, so it needs no write access to the directory. Then nobody but
# root can add an entry there, and what is checked below stays as checked.

# GNU mv -T renames onto a name without following it into a directory; the
# others do the same once the directory is root's alone.
if mv --version >/dev/null 2>&1; then km_mv_onto=-T; else km_mv_onto=; fi

# km_score_dir DIR GROUP: the directory root's and GROUP's, 0755.
km_score_dir() {
    if [ -L "$1" ] || [ ! -d "$1" ]; then
        echo "kelmora: $1 is not a directory (a link?); shared scores are left out" >&2
        return 1
    fi
    chown -h "root:$2" "$1" && chmod 0755 "$1"
}

# km_is_ours PATH: a regular file of root's with a single name (find follows no link).
km_is_ours() {
    [ -n "$(find "$1" -prune -type f -user 0 -links 1 2>/dev/null)" ]
}

# km_what PATH: what a file that is not ours is, for the message.
km_what() {
    if [ -n "$(find "$1" -prune -type l 2>/dev/null)" ]; then echo "a symbolic link"
    elif [ -z "$(find "$1" -prune -type f 2>/dev/null)" ]; then echo "not a regular file"
    elif [ -z "$(find "$1" -prune -links 1 2>/dev/null)" ]; then echo "a file with a second name"
    else echo "a file root does not own"
    fi
}

# km_table_file DIR NAME MODE GROUP TABLE: DIR/NAME a regular file of root's and
# GROUP's with MODE and one name. A file that is not one is replaced, never
# followed: a fresh file is made beside it under the name the games clear away
# when a killed install leaves it (TABLE.tmp.XXXXXX), then renamed onto it.
km_table_file() {
    km_path=$1/$2
    if km_is_ours "$km_path"; then
        chown -h "root:$4" "$km_path" && chmod "$3" "$km_path"
        return
    fi
    km_tmp=$(mktemp "$1/$5.tmp.XXXXXX") || return 1
    if [ -e "$km_path" ] || [ -L "$km_path" ]; then
        # Results that everyone may read are kept, whoever holds the file:
        # copying them shows nobody anything new. Nothing else is read, no more
        # than the games themselves read, and only while no one but root can
        # swap the file for a link (an administrator may have opened the directory).
        if [ -n "$(find "$km_path" -prune -type f -perm -0004 2>/dev/null)" ] &&
           [ -n "$(find "$1" -prune -user 0 ! -perm -0020 ! -perm -0002 2>/dev/null)" ]; then
            head -c 1048576 < "$km_path" > "$km_tmp"
        fi
        echo "kelmora: replaced $km_path, which was $(km_what "$km_path")" >&2
        rm -rf -- "$km_path"
    fi
    if ! { chown "root:$4" "$km_tmp" && chmod "$3" "$km_tmp" && mv -f $km_mv_onto "$km_tmp" "$km_path"; }; then
        rm -f "$km_tmp"
        return 1
    fi
}

# km_table_files DIR GROUP "GAMES" "FILES": every file of every game's table.
# FILES holds SUFFIX=MODE words; the file is DIR/<game>_scores<SUFFIX>.
km_table_files() {
    for km_game in $3; do
        # What an install killed half-way left.
        rm -f "$1/${km_game}_scores".tmp.??????
        for km_entry in $4; do
            km_table_file "$1" "${km_game}_scores${km_entry%%=*}" "${km_entry#*=}" "$2" "${km_game}_scores" || return 1
        done
    done
}

# km_set_group_id GROUP FILE: a game set-group-id GROUP, if it is a plain file of root's.
km_set_group_id() {
    if ! km_is_ours "$2"; then
        echo "kelmora: $2 is $(km_what "$2"); it is not made set-group-id" >&2
        return 1
    fi
    # chown first: changing a file's group clears a set-group-id bit.
    chown -h "root:$1" "$2" && chmod 2755 "$2"
}

# km_remove_empty_tables DIR "GAMES" "FILES": the files of each table that holds
# no result, or whose table is gone; a table with results stays with its files.
km_remove_empty_tables() {
    for km_game in $2; do
        km_table=$1/${km_game}_scores
        if [ ! -L "$km_table" ] && [ -s "$km_table" ]; then
            continue
        fi
        for km_entry in $3; do
            rm -f "$1/${km_game}_scores${km_entry%%=*}"
        done
    done
}
