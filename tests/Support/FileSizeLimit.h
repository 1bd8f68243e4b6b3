#pragma once

#include <functional>

// Runs `work` in a child process whose files may not grow past `maxBytes` (SIGXFSZ ignored,
// so a write past the limit fails with EFBIG the way it does on a full disk) and returns the
// child's exit code: what `work` returned, or -1 when the child died. `work` must not touch
// gtest; it reports through its return value.
int runWithFileSizeLimit(long long maxBytes, const std::function<int()>& work);
// The same limit set in this process for the length of `work` (for work that cannot run in a
// forked child, such as drawing PDF pages); nothing else may write files meanwhile.
void runInProcessWithFileSizeLimit(long long maxBytes, const std::function<void()>& work);
