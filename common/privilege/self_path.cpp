// The running program's own file, from the kernel where it keeps one, else from argv[0] and PATH.
#include "self_path.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#if KM_HAVE_KERN_PROC_PATHNAME
#include <sys/sysctl.h>
#endif
#if KM_HAVE_PROC_PIDPATH
#include <libproc.h>
#endif

namespace {

// The real file a path names, without links or dot-dots; empty unless a regular file.
std::string real_file(const std::string& path) {
    // realpath with a null buffer allocates the result, which is copied and then freed; it
    // resolves every link and dot-dot, and it fails for a path that does not exist.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return "";
    std::string result(real);
    free(real);
    struct stat st;
    // The check is made on the resolved path, so a link to a directory or a device is refused as
    // well.
    if (stat(result.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
    return result;
}

}  // namespace

std::string self_path_from_kernel() {
#if KM_HAVE_PROC_SELF_EXE
    char exe[PATH_MAX];
    // readlink writes no terminating null, and a result that fills the whole buffer may have been
    // cut, so that case is refused.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    if (n > 0 && n < static_cast<ssize_t>(sizeof exe)) {
        std::string path(exe, static_cast<size_t>(n));
        // What the kernel says of a program file replaced while it runs (an upgrade).
        const std::string replaced = " (deleted)";
        // For example, "/usr/games/x (deleted)" becomes "/usr/games/x"; a path that is only the
        // suffix is kept as it is.
        if (path.size() > replaced.size() &&
            path.compare(path.size() - replaced.size(), replaced.size(), replaced) == 0)
            path.resize(path.size() - replaced.size());
        return path;
    }
#endif
#if KM_HAVE_KERN_PROC_PATHNAME
    char exe[PATH_MAX];
    size_t size = sizeof exe;
#if defined(__NetBSD__)
    int name[] = {CTL_KERN, KERN_PROC_ARGS, -1, KERN_PROC_PATHNAME};
#else
    int name[] = {CTL_KERN, KERN_PROC, KERN_PROC_PATHNAME, -1};
#endif
    // The size counts the terminating null, so a size of 1 is an empty path.
    if (sysctl(name, sizeof name / sizeof name[0], exe, &size, nullptr, 0) == 0 && size > 1) return std::string(exe);
#endif
#if KM_HAVE_PROC_PIDPATH
    char exe[PROC_PIDPATHINFO_MAXSIZE];
    if (proc_pidpath(getpid(), exe, sizeof exe) > 0) return std::string(exe);
#endif
    return "";
}

std::string self_path_from_argv0(const char* argv0) {
    if (argv0 == nullptr || *argv0 == '\0') return "";
    if (strchr(argv0, '/') != nullptr) return real_file(argv0);
    const char* search = getenv("PATH");
    if (search == nullptr) return "";
    const std::string dirs(search);
    // The test is <= so that a trailing colon gives one last, empty entry, which is skipped;
    // "/bin:" gives "/bin" and then "".
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/') continue;
        const std::string candidate = dir + "/" + argv0;
        // access checks against the real ids, not the effective ones.
        if (access(candidate.c_str(), X_OK) != 0) continue;
        const std::string path = real_file(candidate);
        if (!path.empty()) return path;
    }
    return "";
}

std::string self_path(const char* argv0) {
    const std::string path = self_path_from_kernel();
    return path.empty() ? self_path_from_argv0(argv0) : path;
}

const char* invocation_name() {
#if KM_HAVE_GETPROGNAME
    return getprogname();
#elif KM_HAVE_PROGRAM_INVOCATION_NAME
    return program_invocation_name;
#else
    return nullptr;
#endif
}
