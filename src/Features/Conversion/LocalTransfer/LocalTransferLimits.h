#pragma once

#include <QtGlobal>

// What one run of the transfer server allows a client. Data, so tests run with small ones.
struct LocalTransferLimits {
    // A connection takes a slot only once its whole request head came. Until then the listening
    // thread reads the head itself, in a waiting room of at most maxWaiting sockets, at most
    // maxWaitingPerPeer of them from one address (a newcomer makes room by closing the oldest
    // incomplete head of the address holding the most), so neither silent sockets nor heads
    // sent a byte at a time ever shut a real visitor out.
    int firstByteDeadlineMs = 5'000; // a socket that says nothing this long is closed
    int headerDeadlineMs = 30'000;   // the whole request head must arrive within this
    int maxWaiting = 128;
    int maxWaitingPerPeer = 8;
    int idleTimeoutMs = 60'000;    // a connection with no traffic this long is closed
    int maxConnections = 32;       // requests served at once; further ones are told to come back later
    int maxConnectionsPerPeer = 8; // of those, what one address may hold
    // Of the slots, this many are kept for addresses that hold none, so a few devices with
    // many transfers under way never shut out another one.
    int slotsKeptForNewPeers = 8;
    // A request under way must move at least this many bytes (either way) in every window, so
    // a client trickling its body or reading a download a byte at a time gives its slot back.
    qint64 minBytesPerSecond = 1024;
    int rateWindowMs = 30'000;
    qint64 maxFileBytes = 64LL << 30;         // one upload's body
    qint64 quotaBytesPerRun = 256LL << 30;    // everything uploaded between start and stop
    qint64 freeSpaceReserveBytes = 1LL << 30; // left free on the share box's disk
    // After an answer the connection's sending side is shut and what the client still sends is
    // read and dropped, so the client gets to read the answer instead of a reset: until it
    // closes, for lingerMs of quiet while the body it announced is still coming (a fixed
    // lingerMs otherwise), and never longer than maxLingerMs in all.
    int lingerMs = 2'000;
    int maxLingerMs = 30'000;
    int workerThreads = 4; // threads that the connections are spread over
};
