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

# km_only_root_above DIR [THEN]: every folder above DIR, as the kernel finds it, is
# root's and nobody else's to write (a sticky one aside, whose entries only
# their owners may move), and DIR is root's wherever another may write beside
# it. Otherwise a member of the group that may write /var/games (some systems
# give it that) could put a link in place of DIR, or of a folder on the way,
# between a check below and the chmod or the file it was for. Each folder on
# the way as written is followed to where the kernel finds it, and every folder
# above that is checked too: a link on the way must sit where only root may move it.
# Where that fails it says which folder, and THEN (what is left out for it).
km_only_root_above() {
    km_then=${2:-shared scores are left out}
    km_way=$(dirname -- "$1")
    km_up=$(cd -P -- "$km_way" 2>/dev/null && pwd -P) || return 1
    if [ -n "$(find "$km_up" -prune \( -perm -0020 -o -perm -0002 \) 2>/dev/null)" ] &&
       [ -z "$(find "$1" -prune -user 0 2>/dev/null)" ]; then
        echo "kelmora: $1 is not root's, and others may write $km_up; $km_then" >&2
        return 1
    fi
    while :; do
        km_up=$(cd -P -- "$km_way" 2>/dev/null && pwd -P) || return 1
        while :; do
            if [ -z "$(find "$km_up" -prune -type d -user 0 \( -perm -1000 -o ! \( -perm -0020 -o -perm -0002 \) \) 2>/dev/null)" ]; then
                echo "kelmora: $km_up, above $1, is not root's alone to write; $km_then" >&2
                return 1
            fi
            [ "$km_up" = / ] && break
            km_up=$(dirname -- "$km_up")
        done
        [ "$km_way" = / ] && return 0
        km_way=$(dirname -- "$km_way")
    done
}

# km_score_dir DIR GROUP: the directory root's and GROUP's, 0755.
km_score_dir() {
    if [ -L "$1" ] || [ ! -d "$1" ]; then
        echo "kelmora: $1 is not a directory (a link?); shared scores are left out" >&2
        return 1
    fi
    km_only_root_above "$1" || return 1
    chown -h "root:$2" "$1" && chmod 0755 "$1"
}

# km_only_root_in DIR [THEN]: a directory of root's that only root may write,
# under folders that only root may write: nothing in it changes but by root.
# Where that fails it says which folder, and THEN.
km_only_root_in() {
    if [ -z "$(find "$1" -prune -type d -user 0 ! -perm -0020 ! -perm -0002 2>/dev/null)" ]; then
        if [ -L "$1" ] || [ ! -d "$1" ]; then km_why="it is not a folder"
        elif [ -z "$(find "$1" -prune -user 0 2>/dev/null)" ]; then km_why="$(ls -ld -- "$1" | { read -r _ _ km_o _; echo "$km_o"; }) owns it"
        else km_why="others may write it"
        fi
        echo "kelmora: $1 is not root's alone to write ($km_why); ${2:-shared scores are left out}" >&2
        return 1
    fi
    km_only_root_above "$1" "${2:-}"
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
    # An administrator's override may have opened the directory to others:
    # then whoever may write it could swap a file for a link between a check
    # and a chown or chmod here, so its files are left to the games.
    if ! km_only_root_in "$1" 2>/dev/null; then
        echo "kelmora: others than root may write $1 (or a folder above it); its tables' files are left as they are" >&2
        return 0
    fi
    for km_game in $3; do
        # What an install killed half-way left, or anything a player put under
        # such a name while they could write here (rm follows no link in it).
        rm -rf -- "$1/${km_game}_scores".tmp.??????
        for km_entry in $4; do
            km_table_file "$1" "${km_game}_scores${km_entry%%=*}" "${km_entry#*=}" "$2" "${km_game}_scores" || return 1
        done
    done
}

# km_games_folder DIR THEN: DIR, where the games are, is root's alone to change,
# and so is every folder above it and on the way to it as written. Elsewhere
# whoever may change one could swap a game for a link to any file, or for a
# program of their own, between a check and the change, and hand it the
# group: it says which folder, and THEN. Sets km_real to DIR as the kernel
# finds it, whose every folder is then root's alone.
km_games_folder() {
    if ! km_real=$(cd -P -- "$1" 2>/dev/null && pwd -P); then
        echo "kelmora: there is no folder $1; $2" >&2
        return 1
    fi
    # "$1/." makes km_only_root_above start from DIR itself as written.
    km_only_root_in "$km_real" "$2" && km_only_root_above "$1/." "$2"
}

# km_set_group_id GROUP FILE: a game set-group-id GROUP, if it is a plain file
# of root's with one name in a folder only root may change. The change goes
# through one descriptor, opened without following a link and checked there
# (fstat), so what is changed is what was checked. Shell has no fchown: perl,
# which Debian systems always have (perl-base is Essential), does it.
km_set_group_id() {
    km_games_folder "$(dirname -- "$2")" "$2 is installed without set-group-id" || return 1
    km_path=$km_real/${2##*/}
    if ! km_is_ours "$km_path"; then
        echo "kelmora: $2 is $(km_what "$km_path"); it is not made set-group-id" >&2
        return 1
    fi
    if ! command -v perl >/dev/null 2>&1; then
        echo "kelmora: perl is missing, which changes $2 through a descriptor; it is installed without set-group-id" >&2
        return 1
    fi
    # O_NONBLOCK and O_NOCTTY: whatever is found there, the open cannot hang
    # or take a terminal. chown before chmod: a change of group clears the bit.
    LC_ALL=C perl -e '
        use strict;
        use warnings;
        use Fcntl qw(O_RDONLY O_NOFOLLOW O_NONBLOCK O_NOCTTY S_ISREG);
        my ($group, $path, $shown) = @ARGV;
        my $gid = getgrnam $group;
        defined $gid or die "kelmora: there is no group $group; $shown is not made set-group-id\n";
        sysopen(my $game, $path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY)
            or die "kelmora: $shown cannot be opened without following a link ($!); it is not made set-group-id\n";
        my ($mode, $links, $uid) = (stat $game)[2, 3, 4];
        defined $mode && S_ISREG($mode) && $uid == 0 && $links == 1
            or die "kelmora: $shown is not a plain file of root with one name; it is not made set-group-id\n";
        chown(0, $gid, $game) && chmod(02755, $game)
            or die "kelmora: $shown could not be made set-group-id $group: $!\n";
    ' "$1" "$km_path" "$2"
}

# km_holds_results DIR GAME: GAME's table holds results, results wait beside
# it, or its journal holds them:
# a game killed between writing the new table into the journal and into the
# table leaves an empty table and the results in the journal, for the next
# merge to copy. Only a plain file is read (find follows no link), and only
# where nobody but root can swap it for something else.
km_holds_results() {
    [ -n "$(find "$1/$2_scores" -prune -type f -size +0 2>/dev/null)" ] && return 0
    # Results that met a held table wait in these until a game takes them in.
    [ -n "$(find "$1/$2_scores.pending" "$1/$2_scores.pending2" -prune -type f -size +0 2>/dev/null)" ] && return 0
    [ -n "$(find "$1/$2_scores.journal" -prune -type f -size +0 2>/dev/null)" ] || return 1
    km_only_root_in "$1" 2>/dev/null || return 0
    head -c 64 < "$1/$2_scores.journal" | grep -q '^journal [0-9]* pending [1-9]'
}

# km_remove_empty_tables DIR "GAMES" "FILES": the files of each table that holds
# no result, or whose table is gone; a table with results stays with its files.
# Nothing is removed where others than root may write above the directory:
# a link put there could lead the removal elsewhere.
km_remove_empty_tables() {
    if ! km_only_root_above "$1" 2>/dev/null; then
        echo "kelmora: others than root may write above $1; its tables' files are left as they are" >&2
        return 0
    fi
    for km_game in $2; do
        if km_holds_results "$1" "$km_game"; then
            continue
        fi
        for km_entry in $3; do
            rm -f "$1/${km_game}_scores${km_entry%%=*}"
        done
    done
}
