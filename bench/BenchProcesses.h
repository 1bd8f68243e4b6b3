#pragma once

// Makes this machine hold at least `total` processes for the benchmark's life, so that the
// program and its command-line peer read the same crowded /proc: sleeping children that die
// with the benchmark, however it ends (the kernel kills them when it goes). Made first thing
// in main(), before any thread starts.

#include <QDir>

#include <csignal>
#include <vector>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class BenchProcesses {
public:
    explicit BenchProcesses(int total)
    {
        const pid_t parent = ::getpid();
        for (int missing = total - running(); missing > 0; --missing) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent)
                    ::_exit(0);
                for (;;)
                    ::pause();
            }
            if (child < 0)
                break;
            m_children.push_back(child);
        }
    }
    ~BenchProcesses()
    {
        for (const pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (const pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
    }
    BenchProcesses(const BenchProcesses&) = delete;
    BenchProcesses& operator=(const BenchProcesses&) = delete;

    // The processes /proc lists now.
    static int running()
    {
        int count = 0;
        for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            name.toInt(&number);
            count += number ? 1 : 0;
        }
        return count;
    }

private:
    std::vector<pid_t> m_children;
};
