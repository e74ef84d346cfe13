// Waiting results.
#include "waiting_results.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "file_io.h"

namespace store {

// A file of waiting results holds lines "name : score +", each added with a
// newline before it, so that a line cut short by a full disk stays a line of
// its own and is ignored. A merge that takes a result in turns its '+' into
// '-' in the same commit that puts it in the table, so it is taken in once.

namespace {

// A waiting result's line ends in its mark: a line cut short has none, so it
// is never mistaken for a result.
constexpr char waiting_mark = '+';
constexpr char taken_mark = '-';

// How long adding a waiting result may take: a merge empties a file in a moment.
constexpr int add_patience_ms = 1000;

// A result's line is "name : score +", well under this; a longer line is no
// result and is passed over without being kept.
constexpr size_t longest_waiting_line = 128;
constexpr size_t scan_piece = 64 * 1024;

// The result a whole line `line`, starting at `at` in its file, holds, if any.
bool waiting_line(const std::string& line, off_t at, waiting_result& w) {
    const size_t length = line.size();
    if (length < 3 || line[length - 2] != ' ' || (line[length - 1] != waiting_mark && line[length - 1] != taken_mark))
        return false;
    if (!parse_line(line.data(), length - 2, w.entry)) return false;
    w.mark = at + static_cast<off_t>(length - 1);
    w.taken = line[length - 1] == taken_mark;
    return true;
}

// Marks land in spans of the file read and written back whole: one write per
// span rather than one per result. Only a merge, under the table's lock,
// writes inside what it took in, so a span read now is still the file's.
class mark_writer {
public:
    explicit mark_writer(int fd) : fd_(fd) {}
    bool add(off_t mark) {
        if (!marks_.empty() && mark - marks_.front() >= static_cast<off_t>(span_limit) && !flush()) return false;
        marks_.push_back(mark);
        return true;
    }
    bool flush() {
        if (marks_.empty()) return true;
        const off_t first = marks_.front();
        std::string span(static_cast<size_t>(marks_.back() - first + 1), '\0');
        ssize_t n;
        do n = pread(fd_, span.data(), span.size(), first);
        while (n < 0 && errno == EINTR);
        if (n != static_cast<ssize_t>(span.size())) return false;
        for (off_t m : marks_) span[static_cast<size_t>(m - first)] = taken_mark;
        marks_.clear();
        return write_at(fd_, span, first);
    }

private:
    static constexpr size_t span_limit = 64 * 1024;
    int fd_;
    std::vector<off_t> marks_;
};

}  // namespace

bool mark_taken(int fd, uint64_t size) {
    if (fd < 0 || size == 0) return true;
    mark_writer marks(fd);
    bool marked = false, written = true;
    const bool read = scan_waiting(fd, size, [&](const waiting_result& w) {
        if (w.taken) return true;
        marked = true;
        written = marks.add(w.mark);
        return written;
    });
    if (!read || !written || !marks.flush()) return false;
    return !marked || fsync(fd) == 0;
}

namespace {

// Splits a file of waiting results into lines as it is read, a piece at a
// time, and hands each result on until `each` says no more.
class waiting_lines {
public:
    explicit waiting_lines(const std::function<bool(const waiting_result&)>& each) : each_(each) {}
    // `n` bytes read from offset `at`.
    void take(const char* piece, size_t n, uint64_t at) {
        for (size_t i = 0; i < n && more_; ++i) {
            const char c = piece[i];
            if (c == '\n') {
                end_line();
                line_start_ = at + i + 1;
            } else if (!overlong_) {
                if (line_.size() < longest_waiting_line) line_.push_back(c);
                else overlong_ = true;
            }
        }
    }
    void end_line() {
        waiting_result w;
        if (!overlong_ && waiting_line(line_, static_cast<off_t>(line_start_), w)) more_ = each_(w);
        line_.clear();
        overlong_ = false;
    }
    bool more() const { return more_; }

private:
    const std::function<bool(const waiting_result&)>& each_;
    std::string line_;
    bool overlong_ = false;
    uint64_t line_start_ = 0;
    bool more_ = true;
};

}  // namespace

bool scan_waiting(int fd, uint64_t limit, const std::function<bool(const waiting_result&)>& each,
                  uint64_t* scanned) {
    std::vector<char> piece(scan_piece);
    waiting_lines lines(each);
    uint64_t at = 0;
    while (lines.more() && at < limit) {
        const size_t want = limit - at < scan_piece ? static_cast<size_t>(limit - at) : scan_piece;
        ssize_t n = pread(fd, piece.data(), want, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        lines.take(piece.data(), static_cast<size_t>(n), at);
        at += static_cast<uint64_t>(n);
    }
    // The last line needs no newline: a result cut short after its mark still counts.
    if (lines.more()) lines.end_line();
    if (scanned != nullptr) *scanned = at;
    return true;
}

bool any_waiting_in(int fd) {
    bool found = false;
    if (fd < 0) return false;
    scan_waiting(fd, UINT64_MAX, [&](const waiting_result& w) {
        found = !w.taken;
        return !found;
    });
    return found;
}

bool add_waiting(const table_files& f, const std::string& name, int64_t score) {
    if (!f.has_pending()) return false;
    // Built by appending: a concatenation of temporaries here draws a false
    // -Wrestrict from some optimisers.
    std::string line(1, '\n');
    line += table_line(name.c_str(), score);
    line.insert(line.size() - 1, {' ', waiting_mark});
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(add_patience_ms);
    for (int i = 0;; i = (i + 1) % pending_files) {
        const int fd = f.pending[i];
        // Held shared while adding: a merge empties a file only when it can hold it alone.
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
            const int flags = fcntl(fd, F_GETFL);
            ssize_t n = -1;
            if (flags >= 0 && fcntl(fd, F_SETFL, flags | O_APPEND) == 0) {
                // One write: results added at once by several games never mix.
                do n = write(fd, line.data(), line.size());
                while (n < 0 && errno == EINTR);
                fcntl(fd, F_SETFL, flags);
            }
            if (n > 0) fsync(fd);
            flock(fd, LOCK_UN);
            // Cut short before its mark, the line is no result and never will be.
            return n >= static_cast<ssize_t>(line.size()) - 1;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (i == pending_files - 1) {
            if (std::chrono::steady_clock::now() >= give_up) return false;
            usleep(10000);
        }
    }
}

void empty_taken(const table_files& f) {
    for (int fd : f.pending) {
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
        struct stat st;
        uint64_t scanned = 0;
        bool all_taken = true;
        // Every byte of it read: a result past what was read is no taken one.
        const bool read = scan_waiting(fd, UINT64_MAX, [&](const waiting_result& w) { return all_taken = w.taken; },
                                       &scanned);
        all_taken = all_taken && read && scanned > 0 && fstat(fd, &st) == 0 &&
                    static_cast<uint64_t>(st.st_size) == scanned;
        if (all_taken && ftruncate(fd, 0) == 0) fsync(fd);
        flock(fd, LOCK_UN);
    }
}

}  // namespace store
