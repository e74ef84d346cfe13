// The search over a table's locations: the first one that takes the result keeps it.
#include "score_store.h"

#include <cstdlib>

namespace {

int8_t save(const char* file_name, int64_t score, int8_t table_size, save_report* report) {
    const char* shared_dir = system_score_dir;
    replace_stream(nullptr);
    save_report tried;
    int8_t r = score_failed;
    for (const score_location& l : score_locations(file_name, getenv("KM_SCORES_DIR"), shared_dir, getenv("HOME"))) {
        location_failure why = location_failure::none;
        // A home table kept as the player's link is merged where the link points.
        const std::string path = l.home ? home_table_path(l.path) : l.path;
        if (l.shared) r = merge_shared(shared_dir, file_name, score, table_size, &why);
        else r = merge_score(path.c_str(), score, table_size, path != l.path, &why);
        tried.tried.push_back({path, l.shared, r == score_failed ? why : location_failure::none});
        // A waiting result is kept beside the shared table: recorded at the
        // next location too, it would count twice.
        if (r != score_failed) break;
    }
    tried.result = r;
    if (report != nullptr) *report = std::move(tried);
    return r;
}

}  // namespace

int8_t save_score(const char* file_name, int64_t score, int8_t table_size) {
    return save(file_name, score, table_size, nullptr);
}

save_report save_score_reported(const char* file_name, int64_t score, int8_t table_size) {
    save_report report;
    save(file_name, score, table_size, &report);
    return report;
}
