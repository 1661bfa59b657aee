#pragma once
// The FSUIPC connection as the simulator link uses it: connect, queue reads and
// writes, exchange them in one go, disconnect. FSUIPCClient is the real one;
// tests put their own in its place.
#include <cstdint>

// Failure codes of the client (the `result` arguments).
enum FSUIPCError : int {
    FSUIPC_OK = 0,
    FSUIPC_ERR_OPEN = 1,       // already connected
    FSUIPC_ERR_NOFS = 2,       // no server window
    FSUIPC_ERR_REGMSG = 3,     // the message could not be registered
    FSUIPC_ERR_ATOM = 4,
    FSUIPC_ERR_MAP = 5,        // the request memory could not be created
    FSUIPC_ERR_VIEW = 6,
    FSUIPC_ERR_VERSION = 7,    // no or too old a server
    FSUIPC_ERR_WRONGFS = 8,    // another simulator than asked for
    FSUIPC_ERR_NOTOPEN = 9,
    FSUIPC_ERR_NODATA = 10,    // nothing queued
    FSUIPC_ERR_TIMEOUT = 11,
    FSUIPC_ERR_SENDMSG = 12,
    FSUIPC_ERR_DATA = 13,      // the server refused the requests
    FSUIPC_ERR_RUNNING = 14,
    FSUIPC_ERR_SIZE = 15,      // the queue is full
};

class FSUIPC {
public:
    virtual ~FSUIPC() = default;
    // `simulator` 0 accepts any simulator. 1 on success; the failure code in `result`.
    virtual int ipcConnect(std::uint32_t simulator, int* result) = 0;
    // Queues a read of `size` bytes at `offset`; the destination is filled by
    // the next exchange and must stay valid until then.
    virtual int ipcQueueRead(std::uint32_t offset, std::uint32_t size, void* destination, int* result) = 0;
    // Queues a write; the source bytes are copied at once.
    virtual int ipcQueueWrite(std::uint32_t offset, std::uint32_t size, const void* source, int* result) = 0;
    // Carries the queue out and empties it.
    virtual int ipcExchange(int* result) = 0;
    virtual void ipcDisconnect() = 0;
    virtual bool ipcConnected() const = 0;
};
