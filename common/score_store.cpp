// The search over a table's locations: the first one that takes the result keeps it.
#include "score_store.h"

#include <cstdlib>

int8_t merge_score(const char* path, int64_t score, int8_t table_size) { return merge_at_path(path, score, table_size); }

int8_t save_score_in(const char* shared_dir, const char* file_name, int64_t score, int8_t table_size) {
    replace_stream(nullptr);
    for (const score_location& l : score_locations(file_name, getenv("KM_SCORES_DIR"), shared_dir, getenv("HOME"))) {
        int8_t r;
        if (l.shared) {
            r = merge_shared(shared_dir, file_name, score, table_size);
        } else {
            // A home table kept as the player's link is merged where the link points.
            const std::string path = l.home ? home_table_path(l.path) : l.path;
            r = merge_at_path(path.c_str(), score, table_size, path != l.path);
        }
        // A waiting result is kept beside the shared table: recorded at the
        // next location too, it would count twice.
        if (r != score_failed) return r;
    }
    return score_failed;
}

int8_t save_score(const char* file_name, int64_t score, int8_t table_size) {
    return save_score_in(system_score_dir, file_name, score, table_size);
}
