#pragma once

#include <QtGlobal>

// What one run of the transfer server allows a client. Data, so tests run with small ones.
struct LocalTransferLimits {
    // A connection takes a slot only once its first byte came; until then it waits, at most this
    // long, among at most maxConnections others (the oldest of the peer holding the most waiting
    // ones makes room for a newcomer), so silent sockets never shut a real visitor out.
    int firstByteDeadlineMs = 5'000;
    int headerDeadlineMs = 30'000; // the whole request head must arrive within this
    int idleTimeoutMs = 60'000;    // a connection with no traffic this long is closed
    int maxConnections = 32;       // requests served at once; further ones are told to come back later
    int maxConnectionsPerPeer = 8; // of those, what one address may hold
    // A request under way must move at least this many bytes (either way) in every window, so
    // a client trickling its body or reading a download a byte at a time gives its slot back.
    qint64 minBytesPerSecond = 1024;
    int rateWindowMs = 30'000;
    qint64 maxFileBytes = 64LL << 30;         // one upload's body
    qint64 quotaBytesPerRun = 256LL << 30;    // everything uploaded between start and stop
    qint64 freeSpaceReserveBytes = 1LL << 30; // left free on the share box's disk
    // After refusing an upload whose body is still coming, its rest is read and dropped this
    // long, so the client gets to read the answer instead of a reset.
    int lingerMs = 2'000;
    int workerThreads = 4; // threads that the connections are spread over
};
