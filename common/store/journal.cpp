// The journal.
#include "journal.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "file_io.h"
#include "waiting_results.h"

namespace store {

// It stays beside the table for good (a game that gave up its group can no
// longer create or remove files there) and says, in its first line, its
// generation, whether it holds a new table not yet copied into place, the
// length of that table, how much of each file of waiting results the new
// table took in, and a sum over all of it. A journal that does not add up is
// one caught in the middle of its own rewrite; the table itself is only ever
// written while the journal holds the whole new one.

namespace {

uint64_t sum_of(const std::string& text) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string journal_text(uint64_t generation, bool pending, const journal_entry& e) {
    char head[160];
    int used = snprintf(head, sizeof head, "journal %" PRIu64 " %s %zu ", generation, pending ? "pending" : "idle",
                        e.table.size());
    // Written only when a merge took waiting results in, so a journal without them reads as before.
    if (e.folded[0] != 0 || e.folded[1] != 0)
        snprintf(head + used, sizeof head - static_cast<size_t>(used), "folded %" PRIu64 " %" PRIu64 " ", e.folded[0],
                 e.folded[1]);
    char sum[24];
    snprintf(sum, sizeof sum, "%016" PRIx64 "\n", sum_of(head + e.table));
    return head + std::string(sum) + e.table;
}

}  // namespace

journal_state parse_journal(const std::string& bytes) {
    journal_state j;
    size_t end = bytes.find('\n');
    if (end == std::string::npos || end > 160) return j;
    const std::string head = bytes.substr(0, end);
    unsigned long long generation = 0;
    char state[8] = {};
    size_t length = 0;
    int used = 0;
    if (sscanf(head.c_str(), "journal %llu %7s %zu %n", &generation, state, &length, &used) != 3 || used == 0)
        return j;
    unsigned long long folded[pending_files] = {0, 0};
    if (head.compare(static_cast<size_t>(used), 7, "folded ") == 0) {
        int more = 0;
        if (sscanf(head.c_str() + used, "folded %llu %llu %n", &folded[0], &folded[1], &more) != 2 || more == 0)
            return j;
        used += more;
    }
    const std::string sum = head.substr(static_cast<size_t>(used));
    if (sum.size() != 16 || sum.find_first_not_of("0123456789abcdef") != std::string::npos) return j;
    const bool pending = strcmp(state, "pending") == 0;
    if (!pending && strcmp(state, "idle") != 0) return j;
    std::string table = bytes.substr(end + 1);
    if (table.size() != length) return j;
    if (sum_of(head.substr(0, static_cast<size_t>(used)) + table) != strtoull(sum.c_str(), nullptr, 16)) return j;
    j.whole = true;
    j.pending = pending;
    j.generation = generation;
    j.entry.table = std::move(table);
    for (int i = 0; i < pending_files; ++i) j.entry.folded[i] = folded[i];
    return j;
}

namespace {

// Whether `user` is a member of `group`, by the accounts database.
bool member_of(uid_t user, gid_t group) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw, *found = nullptr;
    if (getpwuid_r(user, &pw, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
    if (pw.pw_gid == group) return true;
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<size_t>(count));
        if (getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) < 0) return false;
    }
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == group) return true;
    return false;
}

}  // namespace

bool journal_trusted(uid_t journal_owner, const struct stat& table, uid_t dir_owner) {
    // The table's owner, the process itself (which may write the table), the
    // directory's owner, who may replace any file there, or anyone the table's
    // mode lets write it anyway (a table friends share): a journal of theirs
    // can do nothing they could not do to the table itself. Anyone else who
    // owns a journal could have put any table they like in it.
    if (journal_owner == table.st_uid || journal_owner == geteuid() || journal_owner == dir_owner) return true;
    if ((table.st_mode & S_IWOTH) != 0) return true;
    return (table.st_mode & S_IWGRP) != 0 && member_of(journal_owner, table.st_gid);
}

uint64_t fresh_generation() {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

bool commit_journal(int journal, const journal_entry& entry, uint64_t* generation) {
    const std::string text = journal_text(++*generation, true, entry);
    if (write_whole(journal, text)) return true;
    // Reported lost while every reader finds it, the result would be recorded
    // again elsewhere: what the journal now holds decides.
    std::string now;
    return read_all(journal, now) && now == text;
}

bool finish_journal(const table_files& f, const journal_entry& entry, uint64_t* generation) {
    if (!write_whole(f.table, entry.table)) return false;
    for (int i = 0; i < pending_files; ++i)
        if (!mark_taken(f.pending[i], entry.folded[i])) return false;
    // Left pending, it would only make the next merge do the same again.
    return write_whole(f.journal, journal_text(++*generation, false, journal_entry{}));
}

bool settle_journal(const table_files& f, bool trusted, uint64_t* generation) {
    std::string bytes;
    if (!read_all(f.journal, bytes)) return false;
    journal_state j = parse_journal(bytes);
    *generation = j.whole ? j.generation : fresh_generation();
    if (!j.whole || !j.pending) return true;
    if (trusted) return finish_journal(f, j.entry, generation);
    return write_whole(f.journal, journal_text(++*generation, false, journal_entry{}));
}

}  // namespace store
