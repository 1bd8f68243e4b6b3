/*
 * Caps how far a written file may grow by setting RLIMIT_FSIZE, either around a call in the
 * current process or in a forked child whose exit code carries the result.
 */
#include "Support/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

void runInProcessWithFileSizeLimit(long long maxBytes, const std::function<void()>& work)
{
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // Just the soft limit drops: an unprivileged process may not raise a lowered hard limit, so
    // the restore below would fail.
    struct rlimit limited = saved;
    limited.rlim_cur = rlim_t(maxBytes);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    try {
        work();
    } catch (...) {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousSignal);
        throw;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousSignal);
}

int runWithFileSizeLimit(long long maxBytes, const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = rlim_t(maxBytes);
        limit.rlim_max = rlim_t(maxBytes);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(100);
        // The child exits with 100 when the limit could not be set and 102 when work threw.
        int code = 101;
        try {
            code = work();
        } catch (...) {
            code = 102;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
