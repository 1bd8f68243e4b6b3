#pragma once

#include <QtGlobal>

// What one run of the transfer server allows a client. Data, so tests run with small ones.
struct LocalTransferLimits {
    int headerDeadlineMs = 30'000; // the whole request head must arrive within this
    int idleTimeoutMs = 60'000;    // a connection with no traffic this long is closed
    int maxConnections = 32;       // further clients are told to come back later
    qint64 maxFileBytes = 64LL << 30;      // one upload's body
    qint64 quotaBytesPerRun = 256LL << 30; // everything uploaded between start and stop
    qint64 freeSpaceReserveBytes = 1LL << 30; // left free on the share box's disk
    // After refusing an upload whose body is still coming, its rest is read and dropped this
    // long, so the client gets to read the answer instead of a reset.
    int lingerMs = 2'000;
};
