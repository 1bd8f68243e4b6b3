#pragma once

// Makes this machine hold at least `total` processes for the benchmark's life, so that the
// program and its command-line peer read the same crowded /proc: sleeping children that die
// with the benchmark, however it ends (the kernel kills them when it goes). Made first thing
// in main(), before any thread starts. The children share the benchmark's memory (no copy of
// its page tables), so two thousand of them start and go in a moment; each only sleeps.

#include <QDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class BenchProcesses {
public:
    explicit BenchProcesses(int total)
    {
        m_parent = ::getpid();
        const int missing = std::max(0, total - running());
        m_stacks = std::make_unique<char[]>(std::size_t(missing) * kStack);
        for (int i = 0; i < missing; ++i) {
            char* top = m_stacks.get() + std::size_t(i + 1) * kStack;
            const pid_t child = ::clone(&sleepForever, top, CLONE_VM | SIGCHLD, &m_parent);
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
    static constexpr std::size_t kStack = 16 * 1024;

    // Raw system calls only: the child shares the parent's memory, thread data included.
    static int sleepForever(void* parent)
    {
        ::syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
        if (::syscall(SYS_getppid) != *static_cast<const pid_t*>(parent))
            ::syscall(SYS_exit, 0); // the benchmark went before the line above took effect
        for (;;)
            ::syscall(SYS_ppoll, nullptr, 0, nullptr, nullptr, 0);
    }

    pid_t m_parent = 0;
    std::unique_ptr<char[]> m_stacks;
    std::vector<pid_t> m_children;
};
