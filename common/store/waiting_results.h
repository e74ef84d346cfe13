// Results waiting beside a table another game held too long: added without
// the table's lock, taken in by the next merge.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "score_format.h"
#include "table_files.h"

namespace store {

// A result in a file of waiting results.
struct waiting_result {
    score_entry entry;
    off_t mark;  // where its mark stands
    bool taken;  // already in the table
};

// Calls `each` for every result in the first `limit` bytes of a file of
// waiting results, in the order they were added, until it returns false; a
// line that is not whole is no result. The file is read a piece at a time, so
// however many results wait, a merge holds only the table. `scanned` gets how
// far the file was read. False when it could not be read.
bool scan_waiting(int fd, uint64_t limit, const std::function<bool(const waiting_result&)>& each,
                  uint64_t* scanned = nullptr);

// Whether any result in the file waits to be taken in; false for none (-1).
bool any_waiting_in(int fd);

// Adds one result, whole, in one write at the end of either file, whichever
// no merge is emptying; false when neither took it.
bool add_waiting(const table_files& f, const std::string& name, int64_t score);

// After a merge: empties each file whose results are all in the table, when
// nobody is adding one to it.
void empty_taken(const table_files& f);

// Marks every waiting result in the first `size` bytes of a file as taken in.
bool mark_taken(int fd, uint64_t size);

}  // namespace store
